// Job-start set-up of the 2D flow areas; see q2d_setup.h.
#include "coupling/q2d_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"

namespace wep {

using solverregion2d::SolverRegion2D;
using solvermultiple2d::SolverMultiple2D;

namespace {

constexpr float unset = q2d_unset;

// a holds n copies of v. The allocation already holds zeros (in memory that becomes
// resident only where a value is written), so a fill with +0 is left out.
void sized(Array1<float>& a, int32_t n, float v) {
    a.deallocate();
    a.allocate(n);
    if (v != 0.0f || std::signbit(v)) a.fill(v);
}

// The cell on the other side of face f from cell c.
int32_t other_cell(const gridgeometry::GridGeometry& g, int32_t f, int32_t c) {
    return g.faceleftcell(f) == c ? g.facerightcell(f) : g.faceleftcell(f);
}

bool is_virtual(const gridgeometry::GridGeometry& g, int32_t c) { return g.celldata(c).numfaces == 1; }

// Reads the cell water surfaces of the "Q2D_WSEL" file into list entries 1.. (entries no
// line reaches keep their values): the first number of each non-blank line.
void read_wsel_file(const std::string& path, Array1<double>& list) {
    std::ifstream in(path);
    if (!in) return;  // a missing file gives no values
    std::string line;
    long i = 0, lineno = 0;
    while (i < list.size() && std::getline(in, line)) {
        ++lineno;
        const std::size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos) continue;
        const char* start = line.c_str() + b;
        char* end = nullptr;
        const double v = std::strtod(start, &end);
        if (end == start || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r' && *end != ','))
            mod_writ::error_stop({"Error reading the 2D cell water surfaces of custom option Q2D_WSEL",
                                  "File: " + path,
                                  "Line " + std::to_string(lineno) + " is not a number: " + line.substr(b, 80)});
        list(++i) = v;
    }
}

}  // namespace

q2d_run_settings q2d_run_settings_from_model() {
    using mod_un_custom::custom;
    using mod_un_custom::i_custom;
    using mod_un_custom::r_custom;
    q2d_run_settings s;
    s.dt_hours = c_job_cont.dt_hr;
    s.warmup_steps = c_job_cont.n_warmup;
    s.is_initial_restart = mod_un_con::is_initial_restart;
    s.is_hdf_extra = custom(custom_slot::hdf_extra);
    s.is_courant_travel_time = mod_un_con::is_courant_travel_time;
    s.is_courant_residence_time = mod_un_con::is_courant_residence_time;
    s.is_adapt_time_step = mod_un_con::is_adapt_time_step;
    s.is_node_x_y = mod_q2d::is_q2d_node_x_y;
    s.is_shear = mod_q2d::is_q2d_shear;
    s.is_laplace = mod_q2d::is_q2d_face_op_turbulence;
    s.is_vel_off = !custom(custom_slot::q1d_q2d_velocity);
    s.is_q2d_norm = custom(custom_slot::q2d_norm);
    s.is_cell_wsel = custom(custom_slot::q2d_cell_wsel);
    s.cell_wsel_cell = i_custom(custom_slot::q2d_cell_wsel_cell);
    s.cell_wsel_ws = r_custom(custom_slot::q2d_cell_wsel_ws);
    s.is_x_wsel = mod_un_custom::is_custom7;
    s.x_wsel = mod_un_custom::real7a;
    s.x_wsel_ws = mod_un_custom::real7b;
    s.is_y_wsel = custom(custom_slot::q2d_y_wsel);
    s.y_wsel = r_custom(custom_slot::q2d_y_wsel_y);
    s.y_wsel_ws = r_custom(custom_slot::q2d_y_wsel_ws);
    s.is_q2d_wsel = custom(custom_slot::q2d_wsel_file);
    s.q2d_wsel_file = mod_un_custom::ch512_b;
    while (!s.q2d_wsel_file.empty() && s.q2d_wsel_file.back() == ' ') s.q2d_wsel_file.pop_back();
    return s;
}

int32_t q2d_num_cell_interior(const SolverRegion2D& r) {
    const int32_t nc = r.geometry.grid.ncells;
    if (nc < 1) return nc;
    int32_t c = nc;
    while (c >= 1 && r.geometry.bath.cells(c).npts == 0) --c;
    return c;
}

void jobinit_q2d(SolverMultiple2D& multi, Array1<q2d_area_state>& states, const std::vector<q2d_store_link>& stores,
                 const q2d_run_settings& s, q2d_wsel_list& list) {
    mod_un_data::prog_un_update();
    mod_writ::line_a(1) = "LABEL= initializing 2D Area(s)";
    mod_writ::mwr_l_all(1);
    for (int32_t n = 1; n <= multi.num_regions; ++n) {
        SolverRegion2D& r = multi.regions(n);
        q2d_area_state& a = states(n);
        const gridgeometry::GridGeometry& g = r.geometry.grid;
        a.compute1d_time_beg = a.compute1d_time_end = unset;
        a.hdf_ws_max = -unset;
        a.hdf_ws_min = unset;
        a.hdf_net_flow_max = -unset;
        a.dt_sec = static_cast<float>(s.dt_hours * 3600.0);
        r.nqd = n;
        a.num_cell = g.ncells;
        a.num_face = g.nfaces;
        a.num_face_point = g.nfacepoints;
        a.num_cell_interior = q2d_num_cell_interior(r);
        const int32_t nc = a.num_cell, nf = a.num_face;
        for (Array1<float>* c : {&a.cell_ws_a, &a.cell_depth_a, &a.cell_ws_max_a, &a.cell_ws_max_time_a,
                                 &a.cell_ws_min_time_a})
            sized(*c, nc, 0.0f);
        sized(a.cell_ws_min_a, nc, unset);
        a.cell_bc_flow_a.deallocate();
        a.cell_bc_flow_a.allocate(nc);
        a.cell_max_iter_count_a.deallocate();
        a.cell_max_iter_count_a.allocate(nc);
        for (Array1<float>* f : {&a.face_vel_a, &a.face_vel_max_time_a, &a.face_vel_min_time_a, &a.face_shear_max_a,
                                 &a.face_shear_max_time_a})
            sized(*f, nf, 0.0f);
        sized(a.face_vel_max_a, nf, -unset);
        sized(a.face_vel_min_a, nf, unset);
        if (s.is_shear) sized(a.face_shear_a, nf, 0.0f);
        if (s.is_courant_travel_time) {
            sized(a.face_courant_max_a, nf, 0.0f);
            sized(a.face_courant_max_time_a, nf, 0.0f);
        }
        if (s.is_courant_residence_time || s.is_hdf_extra) sized(a.face_flow_a, nf, 0.0f);
        if (s.is_courant_residence_time) {
            sized(a.cell_courant_max_a, nc, 0.0f);
            sized(a.cell_courant_max_time_a, nc, 0.0f);
        }
        if (s.is_hdf_extra) {
            sized(a.cell_nonface_flow_a, nc, 0.0f);
            sized(a.cell_net_flow_a, nc, 0.0f);
            sized(a.face_ws_a, nf, 0.0f);
            for (int32_t f = 1; f <= nf; ++f) a.face_ws_a(f) = static_cast<float>(solverregion2d::facebottom(r, f));
        }
        if (s.is_adapt_time_step) {
            sized(a.face_vx_a, nf, 0.0f);
            sized(a.face_vy_a, nf, 0.0f);
        }
        if (s.is_node_x_y) {
            sized(a.node_vx_a, a.num_face_point, 0.0f);
            sized(a.node_vy_a, a.num_face_point, 0.0f);
        }
        if (r.control.solver_type == equations::shallow_water && r.setup.face_vel_start.size() > 0)
            r.setup.face_vel_start.fill(0.0);
        sized(a.face_dist_a, nf, unset);
        for (int32_t f = 1; f <= nf; ++f) {
            const int32_t c1 = g.faceleftcell(f), c2 = g.facerightcell(f);
            if (is_virtual(g, c1) || is_virtual(g, c2)) continue;
            const double dx = g.cellx(c1) - g.cellx(c2), dy = g.celly(c1) - g.celly(c2);
            a.face_dist_a(f) = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        }
    }
    if (s.is_laplace) {
        // the run-wide names and count the result writer lays the face outputs out by
        mod_q2d::set_face_op_turbulence();
        for (int32_t n = 1; n <= multi.num_regions; ++n) {
            q2d_area_state& a = states(n);
            mod_q2d::is_q2d_face_op = true;
            a.is_face_op = true;
            a.face_op_nvar = 2;
            a.face_op_nface = a.num_face;
            a.face_op_a.deallocate();
            a.face_op_a.allocate(a.num_face, 2);
            a.face_op_name_a.deallocate();
            a.face_op_name_a.allocate(2);
            a.face_op_name_a(1) = std::string("Laplacian Scalar U").append(64 - 18, ' ');
            a.face_op_name_a(2) = std::string("Laplacian Scalar V").append(64 - 18, ' ');
        }
    }
    jobinit_q2d_wsel(multi, states, stores, s, list);
    mod_un_data::prog_un_update();
}

void jobinit_q2d_wsel(SolverMultiple2D& multi, Array1<q2d_area_state>& states,
                      const std::vector<q2d_store_link>& stores, const q2d_run_settings& s, q2d_wsel_list& list) {
    for (int32_t n = 1; n <= multi.num_regions; ++n) {
        SolverRegion2D& r = multi.regions(n);
        q2d_area_state& a = states(n);
        r.nqd = n;
        Array1<double>& ws = r.setup.wsel_start;
        const Array1<double>& bottom = r.geometry.bath.cellminelev;
        ws = bottom;
        r.wsel = bottom;
        const float e = static_cast<std::size_t>(n) <= stores.size() ? stores[static_cast<std::size_t>(n - 1)].wsel_ic
                                                                     : unset;
        if (e < 1.0e38f && !s.is_initial_restart)
            for (long k = 1; k <= ws.size(); ++k) ws(k) = std::max(ws(k), static_cast<double>(e));
        if (s.is_q2d_wsel) {
            if (!list.is_read) {
                list.values = ws;
                read_wsel_file(s.q2d_wsel_file, list.values);
                list.is_read = true;
            }
            const long m = std::min(list.values.size(), ws.size());
            for (long k = 1; k <= m; ++k) ws(k) = list.values(k);
            a.is_wet = true;
            mod_q2d::is_q2d_wet = true;
            a.cell_ws_a.deallocate();
            a.cell_ws_a.allocate(ws.size());
            for (long k = 1; k <= ws.size(); ++k) a.cell_ws_a(k) = static_cast<float>(ws(k));
        }
        r.wsel = ws;
        const gridgeometry::GridGeometry& g = r.geometry.grid;
        auto band = [&](const Array1<double>& coord, float limit, float wsel) {
            for (int32_t k = 1; k <= g.ncells; ++k)
                if (coord(k) < limit) {
                    ws(k) = std::max(ws(k), static_cast<double>(wsel));
                    a.is_wet = true;
                    mod_q2d::is_q2d_wet = true;
                }
        };
        if (s.is_x_wsel) band(g.cellx, s.x_wsel, s.x_wsel_ws);
        if (s.is_y_wsel) band(g.celly, s.y_wsel, s.y_wsel_ws);
    }
    if (multi.num_regions > 0) solverregion2d::presolveregion(multi.regions(multi.num_regions));
}

bool jobinit_q2d_cell_wsel(SolverRegion2D& r, int32_t nc, float wsel) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    const double w = wsel;
    if (nc < 1 || nc > g.ncells) return false;  // a cell the area does not have
    if (!(w > solverregion2d::cellbottom(r, nc))) return false;
    Array1<double>& ws = r.setup.wsel_start;
    ws(nc) = std::max(ws(nc), w);
    Array1<bool> visited(g.ncells);
    visited.fill(false);
    std::deque<int32_t> queue{nc};
    visited(nc) = true;
    while (!queue.empty()) {
        const int32_t c = queue.front();
        queue.pop_front();
        if (is_virtual(g, c)) continue;
        for (int32_t f : gridgeometry::getccwfacesaroundcell(g, c)) {
            if (!(wsel > static_cast<float>(solverregion2d::facebottom(r, f)))) continue;
            const int32_t d = other_cell(g, f, c);
            if (visited(d)) continue;
            visited(d) = true;
            ws(d) = std::max(ws(d), w);
            queue.push_back(d);
        }
    }
    return true;
}

void jobinit_q2d_pre_solve(SolverMultiple2D& multi, int32_t nqd, Array1<q2d_area_state>& states,
                           const std::vector<q2d_store_link>& stores, const q2d_run_settings& s, float ic_hours) {
    SolverRegion2D& r = multi.regions(nqd);
    q2d_area_state& a = states(nqd);
    a.compute1d_time_beg = a.compute1d_time_end = unset;
    r.nqd = nqd;
    solvercontrol::initsolvercontrolinittype(r.control, init_kind::from_setup);
    const Array1<double>& bottom = r.geometry.bath.cellminelev;
    // A stage cell takes its stage only when the stage lies above its bottom, as in every
    // step; before the first step no stage is known (its value is 0), so such a cell keeps its
    // starting water surface instead of starting at 0, below its bottom (the ramp-up starts a
    // stage line from the starting water surfaces of its cells).
    std::vector<std::pair<int32_t, double>> kept;
    const hydraulicsetup::HydraulicSetup& store = r.setup;
    for (long j = 1; j <= std::min(store.stage_cells.size(), store.stage_val.size()); ++j) {
        const int32_t c = store.stage_cells(j);
        if (c >= 1 && c <= store.wsel_start.size() && c <= bottom.size() && !(store.stage_val(j) > bottom(c)))
            kept.emplace_back(c, store.wsel_start(c));
    }
    solverregion2d::presolveregion(r);
    for (const auto& [c, w] : kept) {
        r.setup.wsel_start(c) = w;
        r.wsel(c) = w;
    }
    if (!kept.empty()) r.engine.cell_state_current = false;
    double sum = 0.0;
    // Each cell adds the water it holds: a cell below its bottom holds none and takes nothing
    // from the others.
    for (long k = 1; k <= r.wsel.size(); ++k) sum += std::max(r.wsel(k) - bottom(k), 0.0);
    if (sum > 0.0) a.is_wet = true;
    solverregion2d::getinivelregion(r);
    const float e = static_cast<std::size_t>(nqd) <= stores.size() ? stores[static_cast<std::size_t>(nqd - 1)].wsel_ic
                                                                   : unset;
    if (a.is_wet) {
        mod_q2d::is_q2d_wet = true;
        for (long f = 1; f <= a.face_vel_a.size(); ++f) a.face_vel_a(f) = static_cast<float>(r.face_vel(f));
        for (long k = 1; k <= a.cell_depth_a.size(); ++k) a.cell_depth_a(k) = static_cast<float>(r.wsel(k) - bottom(k));
        if (s.is_hdf_extra) {
            a.face_flow_a.fill(0.0f);
            if (e < 1.0e38f && !s.is_initial_restart)
                for (float& w : a.face_ws_a) w = std::max(w, e);
        }
    } else {
        a.face_vel_a.fill(0.0f);
        a.cell_depth_a.fill(0.0f);
        a.face_shear_a.fill(0.0f);
        if (s.is_hdf_extra) a.face_flow_a.fill(0.0f);
    }
    for (long k = 1; k <= a.cell_ws_a.size(); ++k) a.cell_ws_a(k) = static_cast<float>(r.wsel(k));
    const bool from_bottom = ic_hours > 0.0f || s.warmup_steps > 0;
    for (long k = 1; k <= a.cell_ws_max_a.size(); ++k)
        a.cell_ws_max_a(k) = static_cast<float>(from_bottom ? bottom(k) : r.wsel(k));
}

bool q2d_icond_area_init(SolverRegion2D& r) {
    using mod_un_custom::i_custom;
    using mod_un_custom::r_custom;
    const float w0 = r_custom(custom_slot::q2d_init_ws) / mod_data::si_feet;
    return q2d_icond_area_init(r, i_custom(custom_slot::q2d_init_cell) + 1, static_cast<double>(w0),
                               static_cast<double>(r_custom(custom_slot::q2d_init_slope)));
}

bool q2d_icond_area_init(SolverRegion2D& r, int32_t seed, double w0, double slope) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    const int32_t nc = g.ncells;
    if (seed < 1 || seed > nc) return false;
    const Array1<double>& bottom = r.geometry.bath.cellminelev;
    if (!(w0 > bottom(seed))) return false;
    Array1<double> surface = bottom;
    Array1<double> dist(g.nfaces);
    for (int32_t f = 1; f <= g.nfaces; ++f) {
        const int32_t a = g.faceleftcell(f), b = g.facerightcell(f);
        if (is_virtual(g, a) || is_virtual(g, b)) continue;
        const double dx = g.cellx(a) - g.cellx(b), dy = g.celly(a) - g.celly(b);
        dist(f) = std::sqrt(dx * dx + dy * dy);
    }
    Array1<double>& ws = r.setup.wsel_start;
    surface(seed) = w0;
    ws(seed) = std::max(ws(seed), w0);
    const double margin = static_cast<double>(0.005f);
    std::vector<int32_t> queue{seed};
    Array1<int32_t> position(nc), mark(nc);
    position(seed) = 1;
    mark(seed) = 1;
    for (std::size_t p = 0; p < queue.size(); ++p) {
        const int32_t k = queue[p];
        const double w = surface(k);
        mark(k) = -1;
        if (is_virtual(g, k)) continue;
        for (int32_t f : gridgeometry::getccwfacesaroundcell(g, k)) {
            const double wc = w - slope * dist(f);
            const double wf = w - slope * dist(f) * 0.5;
            if (!(wf > solverregion2d::facebottom(r, f))) continue;
            const int32_t n = other_cell(g, f, k);
            const bool raise = (wc > surface(n) && mark(n) == 0) || (wc > surface(n) + margin && mark(n) != 0);
            if (!raise) continue;
            surface(n) = std::max(surface(n), wc);
            mark(n) = 1;
            if (position(n) == 0) {
                queue.push_back(n);
                position(n) = static_cast<int32_t>(queue.size());
            }
        }
    }
    for (int32_t m = 1; m <= nc; ++m) ws(m) = std::max(ws(m), surface(m));
    return true;
}

}  // namespace wep
