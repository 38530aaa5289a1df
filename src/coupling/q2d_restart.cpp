// The 2D areas in a restart file. See the header.
#include "coupling/q2d_restart.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "coupling/q2d_lateral.h"
#include "coupling/q2d_lateral_inside.h"
#include "coupling/q2d_lateral_stage.h"
#include "coupling/q2d_reach_end.h"
#include "coupling/q2d_run.h"
#include "coupling/q2d_step_end.h"
#include "core/text.h"
#include "output/restart_file.h"

#include "services/mod_writ.h"
#include "state/q2d_area.h"
#include "state/reach_2d_link.h"
#include "state/fv_settings.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

using solverregion2d::SolverRegion2D;

// The four link values of a reach end in their stored order.
std::array<float*, 4> end_values(reach_2d_link& e) { return {&e.wsel_bc, &e.q_bc, &e.wsel_2d, &e.q_2d}; }

long reach_count(const q2d_area& a) { return std::clamp<long>(a.num_reach_con, 0, a.reach_con_a.size()); }

void write_reach_links(BinaryWriter& w, const q2d_area& a) {
    for (long i = 1; i <= reach_count(a); ++i) {
        reach_2d_links* l = reach_2d_of(a.reach_con_a(i));
        reach_2d_links none;
        for (reach_2d_link* e : {l ? &l->us : &none.us, l ? &l->ds : &none.ds})
            for (float* v : end_values(*e)) w.r4(*v);
    }
}

void read_reach_links(BinaryReader& r, const q2d_area& a) {
    for (long i = 1; i <= reach_count(a); ++i) {
        reach_2d_links* l = reach_2d_of(a.reach_con_a(i));
        reach_2d_links none;
        for (reach_2d_link* e : {l ? &l->us : &none.us, l ? &l->ds : &none.ds})
            for (float* v : end_values(*e)) {
                *v = r.r4();
                restart_check_value(r, "section F, 2D Area " + rtrim(a.name),
                                    "link value of linked reach " + std::to_string(i), *v);
            }
    }
}

// The volume in flight of each structure that gives the area a stage, in the area's list
// order: its segment count, then the volume of each segment the river still owes.
void write_stage_in_flight(BinaryWriter& w, const q2d_store_link& store) {
    for (int32_t n : store.lat_stage) {
        const std::vector<double> vol = q2d_lat_stage_in_flight(n);
        w.i4(static_cast<int32_t>(vol.size()));
        for (double v : vol) w.r8(v);
    }
}

void read_stage_in_flight(BinaryReader& r, const q2d_store_link& store, const q2d_links& links) {
    for (int32_t n : store.lat_stage) {
        const int32_t m = r.i4();
        const std::size_t nseg = q2d_lat_stage_segments(n);
        if (m < 0 || static_cast<std::size_t>(m) != nseg) {
            const std::string where = n >= 1 && static_cast<std::size_t>(n) <= links.lats.size()
                                          ? links.lats[static_cast<std::size_t>(n - 1)].location
                                          : std::to_string(n);
            mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                                  "section F, volume in flight of lateral structure " + where + " = " +
                                      std::to_string(m) + " segments (the structure has " + std::to_string(nseg) + ")",
                                  "Please recreate the Restart file with the current data", "Program execution halted"});
        }
        std::vector<double> vol(nseg);
        for (double& v : vol) {
            v = r.r8();
            restart_check_value(r, "section F", "volume in flight of lateral structure " + std::to_string(n), v);
        }
        q2d_lat_stage_set_in_flight(n, vol);
    }
}

// The area restarted from its engine surfaces and face velocities: they become the start of
// the step, the cell state and volumes follow, the starting velocities are rebuilt. An
// equation set without starting face velocities (diffusion wave) clears the face velocities
// when it rebuilds them; those read are put back, as the uninterrupted run holds them.
void restart_engine(SolverRegion2D& r) {
    const bool has_vel_start = r.setup.face_vel_start.allocated();
    const Array1<double> face_vel = has_vel_start ? Array1<double>() : r.face_vel;
    if (has_vel_start) std::copy(r.face_vel.begin(), r.face_vel.end(), r.setup.face_vel_start.begin());
    if (r.setup.wsel_start.allocated()) std::copy(r.wsel.begin(), r.wsel.end(), r.setup.wsel_start.begin());
    solvercontrol::initsolvercontrolinittype(r.control, init_kind::from_setup);
    solverregion2d::presolveregion(r);
    solverregion2d::getinivelregion(r);
    if (!has_vel_start) r.face_vel = face_vel;
}

// The single-precision copies of the area state and the 2D sides of its lateral structures.
void refresh_area(SolverRegion2D& r, const q2d_area& a, q2d_area_state& st, q2d_links& links) {
    for (long i = 1; i <= std::min(st.cell_ws_a.size(), r.wsel.size()); ++i) {
        st.cell_ws_a(i) = static_cast<float>(r.wsel(i));
        if (i <= st.cell_depth_a.size())
            st.cell_depth_a(i) = static_cast<float>(r.wsel(i) - solverregion2d::cellbottom(r, static_cast<int32_t>(i)));
    }
    for (long f = 1; f <= std::min(st.face_vel_a.size(), r.face_vel.size()); ++f)
        st.face_vel_a(f) = static_cast<float>(r.face_vel(f));
    gridbathstate::copyfacewsel(solverregion2d::activefacestate(r, a.is_momentum), st.face_ws_a);
    const std::size_t k = static_cast<std::size_t>(a.nqd);
    if (k < 1 || k > links.stores.size()) return;
    for (int32_t n : links.stores[k - 1].lat_con) {
        const bool is_stage = n >= 1 && static_cast<std::size_t>(n) <= links.lats.size() &&
                              links.lats[static_cast<std::size_t>(n - 1)].is_q2d_stage;
        if (!is_stage) q2d_solve_area_end_lat(r, a, st, links, n);
        q2d_lat_cell_results(n);
    }
    q2d_lat_inside_refresh(r, a, &st, links);
}

// The run's 2D holder; a plan with 2D areas that has none cannot take part in a restart.
template <class Run>
Run& set_up_run(Run* run, const char* what) {
    if (!run)
        mod_writ::error_stop({std::string("Restart file: the 2D flow areas of the plan are not set up, so their state cannot be ") +
                              what});
    return *run;
}

// Bit-for-bit equality of two floats (NaN included).
bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// What an area's last step computed that its state does not give back: the flow through each
// boundary and internal-flow cell (the cells with a flow: I4 count, I4 cell and R8 flow each);
// the face velocities the step's end set apart from the engine's (boundary, structure and
// reach-end faces: I4 count, I4 face and R4 velocity each); the face bed shear of the state
// (I4 count, R4 each; 0 without the shear output).
void write_step_results(BinaryWriter& w, SolverRegion2D& r, const q2d_area_state& st, q2d_run& run) {
    std::vector<int32_t> cells;
    for (long c = 1; c <= st.cell_bc_flow_a.size(); ++c)
        if (st.cell_bc_flow_a(c) != 0.0) cells.push_back(static_cast<int32_t>(c));
    w.i4(static_cast<int32_t>(cells.size()));
    for (int32_t c : cells) {
        w.i4(c);
        w.r8(st.cell_bc_flow_a(c));
    }
    std::vector<int32_t> faces;
    for (long f = 1; f <= std::min(st.face_vel_a.size(), r.face_vel.size()); ++f)
        if (!same(st.face_vel_a(f), static_cast<float>(r.face_vel(f))))
            faces.push_back(static_cast<int32_t>(f));
    w.i4(static_cast<int32_t>(faces.size()));
    for (int32_t f : faces) {
        w.i4(f);
        w.r4(st.face_vel_a(f));
    }
    // the shear of the state as an output now would show it
    Array1<double> now;
    const bool is_now = !st.is_shear_suppressed && q2d_face_shear_now(r, st, run.settings, run.eng, now);
    const long ns = std::max<long>(st.face_shear_a.size(), 0);
    w.i4(static_cast<int32_t>(ns));
    for (long f = 1; f <= ns; ++f) w.r4(is_now ? static_cast<float>(now(f)) : st.face_shear_a(f));
}

// A count of the block that does not fit the area.
[[noreturn]] void step_block_differs(const BinaryReader& r, const std::string& area, const std::string& item, long value,
                                     long room) {
    mod_writ::error_stop({"", "The restart file " + r.name() + " does not fit this model:",
                          "block " + rtrim(std::string(restart_block_2d_step)) +
                              (area.empty() ? std::string() : ", 2D Area " + rtrim(area)) + ", " + item + " = " +
                              std::to_string(value) + " (room for " + std::to_string(room) + ")",
                          "Please recreate the Restart file with the current data", "Program execution halted"});
}

// Where in the file a value of the block for an area stands.
std::string step_where(const std::string& area) {
    return "block " + rtrim(std::string(restart_block_2d_step)) + ", 2D Area " + rtrim(area);
}

// An entry count of n entries of `bytes` each, checked against the block's remaining bytes.
int32_t entry_count(BinaryReader& r, std::size_t end, std::size_t bytes, const std::string& area, const std::string& item) {
    const int32_t n = r.i4();
    const long left = r.offset() <= end ? static_cast<long>((end - r.offset()) / bytes) : 0;
    if (n < 0 || n > left) step_block_differs(r, area, item, n, left);
    return n;
}

void read_step_results(BinaryReader& r, std::size_t end, SolverRegion2D& reg, q2d_area& a, q2d_area_state& st) {
    const int32_t nb = entry_count(r, end, 12, a.name, "boundary-cell flows");
    if (st.cell_bc_flow_a.allocated()) st.cell_bc_flow_a.fill(0.0);
    for (int32_t k = 1; k <= nb; ++k) {
        const int32_t c = r.i4();
        const double q = r.r8();
        if (c < 1 || c > st.cell_bc_flow_a.size()) step_block_differs(r, a.name, "boundary cell", c, st.cell_bc_flow_a.size());
        if (!restart_value_fits(q))
            restart_check_value(r, step_where(a.name), "flow of boundary cell " + std::to_string(c), q);
        st.cell_bc_flow_a(c) = q;
    }
    // the lines' flows and surfaces from those flows, then the face velocities as the step left them
    q2d_area_line_results(reg, a, st, mod_un_data::hydro_a);
    const long nvel = std::min(st.face_vel_a.size(), reg.face_vel.size());
    for (long f = 1; f <= nvel; ++f) st.face_vel_a(f) = static_cast<float>(reg.face_vel(f));
    const int32_t nv = entry_count(r, end, 8, a.name, "face velocities");
    for (int32_t k = 1; k <= nv; ++k) {
        const int32_t f = r.i4();
        const float v = r.r4();
        if (f < 1 || f > nvel) step_block_differs(r, a.name, "face", f, nvel);
        if (!restart_value_fits(v, restart_velocity_limit))
            restart_check_value(r, step_where(a.name), "velocity of face " + std::to_string(f), v,
                                restart_velocity_limit);
        st.face_vel_a(f) = v;
    }
    const int32_t ns = entry_count(r, end, 4, a.name, "face shear values");
    if (ns != 0 && ns != st.face_shear_a.size()) step_block_differs(r, a.name, "face shear values", ns, st.face_shear_a.size());
    for (int32_t f = 1; f <= ns; ++f) {
        st.face_shear_a(f) = r.r4();
        if (!restart_value_fits(st.face_shear_a(f)))
            restart_check_value(r, step_where(a.name), "shear of face " + std::to_string(f), st.face_shear_a(f));
    }
    st.is_shear_suppressed = ns > 0;
}

}  // namespace

void q2d_restart_step_write(const q2d_run* areas, BinaryWriter& w) {
    const int32_t n = q2d_restart_area_count(areas);
    if (n <= 0) return;
    // The engine's shear call takes the region as it takes it in a step; here it only reads
    // it, into a list of its own.
    q2d_run& run = const_cast<q2d_run&>(*areas);
    restart_write_block(w, restart_block_2d_step, [&](BinaryWriter& b) {
        b.i4(n);
        for (int32_t j = 1; j <= n; ++j) write_step_results(b, run.multi.regions(j), run.states(j), run);
    });
}

void q2d_restart_step_read(q2d_run* areas, BinaryReader& r, std::size_t end) {
    q2d_run& run = set_up_run(areas, "read");
    const int32_t n = r.i4();
    const int32_t own = q2d_restart_area_count(&run);
    if (n != own) step_block_differs(r, "", "areas", n, own);
    for (int32_t j = 1; j <= n; ++j)
        read_step_results(r, end, run.multi.regions(j), mod_q2d::q2d_area_a(j), run.states(j));
}

int32_t q2d_restart_area_count(const q2d_run* run) {
    if (!run) return 0;
    return static_cast<int32_t>(std::min({static_cast<long>(run->multi.num_regions), run->states.size(),
                                          mod_q2d::q2d_area_a.size()}));
}

void q2d_restart_write(const q2d_run* areas, BinaryWriter& w) {
    const q2d_run& run = set_up_run(areas, "written");
    for (int32_t j = 1; j <= q2d_restart_area_count(&run); ++j) {
        const SolverRegion2D& r = run.multi.regions(j);
        const gridgeometry::GridGeometry& g = r.geometry.grid;
        if (r.wsel.size() != g.ncells || r.face_vel.size() != g.nfaces)
            mod_writ::error_stop({"Restart file: the water surfaces or face velocities of 2D area " + std::to_string(j) +
                                  " do not match its mesh (" + std::to_string(g.ncells) + " cells, " +
                                  std::to_string(g.nfaces) + " faces)"});
        w.l4(run.states(j).is_wet);
        w.i4(g.ncells);
        w.i4(g.nfacepoints);
        w.i4(g.nfaces);
        for (double v : r.wsel) w.r8(v);
        w.l4(mod_q2d::q2d_area_a(j).is_momentum);
        for (double v : r.face_vel) w.r8(v);
        write_reach_links(w, mod_q2d::q2d_area_a(j));
        if (static_cast<std::size_t>(j) <= run.links.stores.size()) write_stage_in_flight(w, run.links.stores[j - 1]);
    }
}

void q2d_restart_read(q2d_run* areas, BinaryReader& r, const std::function<void(const std::string& area)>& mesh_differs) {
    q2d_run& run = set_up_run(areas, "read");
    for (int32_t j = 1; j <= q2d_restart_area_count(&run); ++j) {
        SolverRegion2D& reg = run.multi.regions(j);
        q2d_area_state& st = run.states(j);
        const q2d_area& a = mod_q2d::q2d_area_a(j);
        const gridgeometry::GridGeometry& g = reg.geometry.grid;
        const bool is_wet = r.l4();
        const int32_t nc = r.i4(), np = r.i4(), nf = r.i4();
        if (nc != g.ncells || np != g.nfacepoints || nf != g.nfaces || reg.wsel.size() != nc ||
            reg.face_vel.size() != nf) {
            mesh_differs(a.name);
            return;
        }
        st.is_wet = is_wet;
        if (is_wet) mod_q2d::is_q2d_wet = true;
        const std::string where = "section F, 2D Area " + rtrim(a.name);
        for (long c = reg.wsel.lbound(); c <= reg.wsel.ubound(); ++c) {
            reg.wsel(c) = r.r8();
            const double bottom = solverregion2d::cellbottom(reg, static_cast<int32_t>(c));
            if (!restart_stage_fits(reg.wsel(c), bottom))
                restart_check_stage(r, where, "water surface of cell " + std::to_string(c), reg.wsel(c), bottom);
        }
        (void)r.l4();  // equation set: the plan's holds
        for (long f = reg.face_vel.lbound(); f <= reg.face_vel.ubound(); ++f) {
            reg.face_vel(f) = r.r8();
            if (!restart_value_fits(reg.face_vel(f), restart_velocity_limit))
                restart_check_value(r, where, "velocity of face " + std::to_string(f), reg.face_vel(f),
                                    restart_velocity_limit);
        }
        read_reach_links(r, a);
        if (static_cast<std::size_t>(j) <= run.links.stores.size()) read_stage_in_flight(r, run.links.stores[j - 1], run.links);
        // The engine's start puts the set-up's stages into its stage cells (reach ends and
        // structures give them theirs only at the next step's start); until then they hold
        // what they held when the file was written, as in the uninterrupted run.
        const Array1<double> ws_read = reg.wsel;
        restart_engine(reg);
        std::copy(ws_read.begin(), ws_read.end(), reg.wsel.begin());
        refresh_area(reg, a, st, run.links);
        q2d_reach_heads_growth(a, reg, run.links);
    }
}

}  // namespace wep
