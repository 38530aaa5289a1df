// Boundary conditions of the 2D areas onto their meshes; see q2d_bc_mapping.h.
#include "coupling/q2d_bc_mapping.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "coupling/q2d_line_flow.h"
#include "coupling/q2d_setup.h"
#include "services/mod_writ.h"
#include "core/text.h"
#include "state/fv_settings.h"
#include "state/mod_data.h"
#include "state/unsteady_arrays.h"

namespace wep {

using solverregion2d::SolverRegion2D;
namespace hs = hydraulicsetup;

namespace {

// The lists of one area while they are built; each kind starts from empty.
struct Work {
    // This list is shared by all the builders in turn: each one after flow_lists clears it before
    // filling it, so a builder has to hand its cells to the solver before the next one runs.
    std::vector<int32_t> cells, curves, faces;   // cell_pt_a, cell_rc_pt_a, face_pt_a
    std::vector<int32_t> qv_cells, qv_faces;     // cell_qv_pt_a, face_qv_pt_a
    // Indexed directly by the 1-based cell number, and kept across the builders, unlike cells:
    // flow_lists leaves its marks here for stage_list to test.
    std::vector<int32_t> check;                  // cell_check_a: 0 free, <0 flow-form end, >0 stage-form structure
};

// Reads the source from index 1 to n, as the project's arrays are numbered; an n of 0 or less adds
// nothing.
template <class V>
void append(std::vector<int32_t>& to, const V& from, int32_t n) {
    for (int32_t j = 1; j <= n; ++j) to.push_back(from(j));
}
void append(std::vector<int32_t>& to, const std::vector<int32_t>& from) { to.insert(to.end(), from.begin(), from.end()); }

// The cell c must be one of the two cells of face f. If it is neither, the left cell comes back
// with no sign that the pair did not match.
int32_t other_cell(const gridgeometry::GridGeometry& g, int32_t f, int32_t c) {
    return g.faceleftcell(f) == c ? g.facerightcell(f) : g.faceleftcell(f);
}

float ws_of(const SolverRegion2D& r, int32_t c) { return static_cast<float>(r.wsel(c)); }

template <class T>
void fresh(Array1<T>& a, long n) {
    a.deallocate();
    a.allocate(n);
}

// The internal-flow cells of the area, with zero values and the area's per-cell flows.
void register_internal(SolverRegion2D& r, q2d_area_state& st, const std::vector<int32_t>& cells) {
    // The list goes in before its values are fetched and zeroed. The per-cell flows in int_flow_a
    // are then sized to the same list, so entry j of both belongs to cells[j - 1].
    hs::sethydraulicsintbdryflow(r.setup, hs::list_of(cells));
    hs::gethydraulicsintbdryflowval(r.setup).fill(0.0);
    fresh(st.int_flow_a, static_cast<long>(cells.size()));
    st.num_int_cell = static_cast<int32_t>(cells.size());
}

// The storage-area links of area nqd (the caller sized the list to the areas).
const q2d_store_link& store_of(const q2d_links& links, int32_t nqd) {
    // Area numbers start at 1 and vector positions at 0. There is no range check here;
    // jobinit_q2d_bc enlarges the stores before any builder calls this.
    return links.stores[static_cast<std::size_t>(nqd - 1)];
}

// Line water surfaces of a rating-curve or normal-depth line at its boundary cells, and the
// position of its lowest cell (the first on a tie).
template <class Line>
void lowest_cell(const SolverRegion2D& r, Line& l) {
    // Position 0 means that no lowest cell was found, as for a line without cells. Otherwise it is
    // a position along the line, not a cell number: bottoms of 5.0, 3.5 and 4.0 give 2.
    l.low_cell_pos = 0;
    float low = q2d_unset;
    fresh(l.ws_a, l.num);
    for (int32_t j = 1; j <= l.num; ++j) {
        const int32_t c = l.cell_a(j);
        l.ws_a(j) = ws_of(r, c);
        if (solverregion2d::cellbottom(r, c) < low) {
            low = static_cast<float>(solverregion2d::cellbottom(r, c));
            l.low_cell_pos = j;
        }
    }
}

// Ends the run. A boundary cell lies outside the area, so the message names the interior cell
// across its face, and it counts cells from 0: an inner cell 58 is reported as 57. A cell without
// a boundary face is reported as itself.
[[noreturn]] void stage_conflict(const SolverRegion2D& r, const q2d_store_link& st, int32_t cell,
                                 const q2d_lat_link& lat) {
    const int32_t face = r.geometry.bdry.bdrycellface(cell);
    const int32_t inner = face > 0 ? other_cell(r.geometry.grid, face, cell) : cell;
    char num[16];
    std::snprintf(num, sizeof num, "%8d", inner - 1);
    for (int i = 1; i <= mod_writ::line_a_count; ++i) mod_writ::line_a(i) = "";
    mod_writ::line_a(1) = "FONT= RED LARGE";
    mod_writ::line_a(3) = "ERROR  WITH LS/2D AREA";
    mod_writ::mwr_line(4);
    mod_writ::line_a(1) = "FONT= RED";
    mod_writ::mwr_line(1);
    mod_writ::error_stop({"Two lateral structures cannot be connected to the same [2D] cell unless",
                          "both lateral structures are using the Weir equation.",
                          "For the 2D area " + rtrim(st.name) + " has a cell (cell #" + num + ")",
                          "that has two lateral structures connected with at least one lateral structure",
                          "(lateral structure " + lat.location + ")",
                          "that is using the Normal 2D Equation Domain.  To fix the problem, the LS",
                          "can be changed to the Weir equation, or the cell can be split in half, or the",
                          "two lateral structures can be combined into a single lateral structure.",
                          "FONT= BLACK"});
}

// Starting stages next to stage lines, and the custom starting cell.
void starting_stages(SolverRegion2D& r, q2d_area& a, q2d_area_state& st, const Array1<hydro>& hydros,
                     const q2d_run_settings& s) {
    bool wet = false;
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    for (int32_t k = 1; k <= a.num_stage; ++k) {
        const q2d_bc_stage& l = a.bc_stage_a(k);
        // Lines that do not ask for it leave the cells beside them as they were.
        if (!l.is_use_initial_stage) continue;
        const float ws = hydros(l.nh_pt).stage;
        for (int32_t j = 1; j <= l.num; ++j) {
            const int32_t b = l.cell_a(j), f = l.face_a(j);
            // The stage is given to the cell on the inner side of the face, not to the boundary
            // cell b itself.
            const int32_t target = g.faceleftcell(f) == b ? g.facerightcell(f) : g.faceleftcell(f);
            // The call stands before the "or" on purpose: with wet first, short-circuit evaluation
            // would skip every cell after the first one that became wet.
            wet = jobinit_q2d_cell_wsel(r, target, ws) || wet;
        }
    }
    if (s.is_cell_wsel) wet = jobinit_q2d_cell_wsel(r, s.cell_wsel_cell, s.cell_wsel_ws) || wet;
    // The wet flags are only raised here, never lowered, so an area that was already wet stays so
    // when no stage line or custom cell adds water.
    if (wet) {
        mod_q2d::is_q2d_wet = true;
        st.is_wet = true;
    }
}

// A flow-form side of a lateral structure: its segment cells, marked at both ends.
void take_side(const SolverRegion2D& r, const q2d_lat_link& lat, const std::vector<int32_t>& seg, Work& w) {
    if (seg.empty()) return;
    for (int32_t c : seg) {
        // Takes the first face of the counter-clockwise list, which is the right one for a
        // boundary cell because such a cell has a single face.
        const int32_t f = gridgeometry::getccwfacesaroundcell(r.geometry.grid, c)(1);
        (lat.is_q2d_vel ? w.qv_cells : w.cells).push_back(c);
        (lat.is_q2d_vel ? w.qv_faces : w.faces).push_back(f);
    }
    // Only the two end cells are marked, not those between. The value -1 can never equal a
    // structure number, so a stage-form structure that later begins or ends in one of these cells
    // is reported by stage_list.
    w.check[static_cast<std::size_t>(seg.front())] = -1;
    w.check[static_cast<std::size_t>(seg.back())] = -1;
}

// Collects the flow boundaries in a fixed order: hydrograph lines, reaches flowing into the area,
// then lateral structures. They are split over two lists, flow alone (cells) and flow with
// velocity (qv_cells with qv_faces in parallel). Both are handed over once, at the end, since the
// lists must be complete by then.
void flow_lists(SolverRegion2D& r, q2d_area& a, q2d_area_state& st, const Array1<hydro>& hydros,
                const q2d_links& links, const q2d_run_settings& s, Work& w) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    if (a.is_bc_hydro) {
        for (int32_t k = 1; k <= a.num_hydro; ++k) {
            q2d_bc_flow& l = a.bc_hydro_a(k);
            // Internal and precipitation lines are left to internal_flow_list, because their water
            // enters at interior cells and not through a boundary face.
            if (l.is_internal || l.is_precip || !hydros(l.nh_pt).is_flow) continue;
            append(w.qv_cells, l.cell_a, l.num);
            append(w.qv_faces, l.face_a, l.num);
            fresh(l.ws_a, l.num);
            // The line keeps the water surface of the interior cell across each face, whereas an
            // internal line keeps that of its own cells.
            for (int32_t j = 1; j <= l.num; ++j) l.ws_a(j) = ws_of(r, other_cell(g, l.face_a(j), l.cell_a(j)));
        }
    }
    for (int32_t j = 1; j <= a.num_reach_con; ++j) {
        // Only the downstream end of a reach brings flow into the area. The upstream end, where a
        // reach leaves the area, becomes a stage boundary in stage_list.
        const q2d_reach_end& e = links.reaches[static_cast<std::size_t>(a.reach_con_a(j) - 1)].ds;
        if (!e.is_2d || e.nqd != a.nqd) continue;
        if (!s.is_vel_off) {
            append(w.qv_cells, e.link_cell);
            append(w.qv_faces, e.link_face);
        } else {
            append(w.cells, e.link_cell);
        }
    }
    for (int32_t n : store_of(links, a.nqd).lat_con) {
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        // The two sides are tested separately, so a structure with both sides on this area's
        // boundary adds both. One that lies between cells of the area adds neither here.
        if (lat.nqd_hw == a.nqd) {
            if (lat.is_q2d_internal) continue;
            take_side(r, lat, lat.seg_cell_hw, w);
        }
        // A tailwater side in stage form must stay out of the flow lists; its cells are registered
        // by stage_list instead.
        if (lat.nqd_tw == a.nqd && !lat.is_q2d_stage) take_side(r, lat, lat.seg_cell_tw, w);
    }
    if (!w.cells.empty()) {
        hs::sethydraulicsextbdryflow(r.setup, hs::list_of(w.cells));
        hs::gethydraulicsextbdryflowval(r.setup).fill(0.0);
    }
    if (!w.qv_cells.empty()) {
        hs::sethydraulicsextbdryflowvel(r.setup, hs::list_of(w.qv_cells), hs::list_of(w.qv_faces));
        hs::gethydraulicsextbdryflowvelvalonlyflow(r.setup).fill(0.0);
        hs::gethydraulicsextbdryflowvelvalonlyvel(r.setup).fill(0.0);
        fresh(st.lat_face_wk1_a, static_cast<long>(w.faces.size()));
        fresh(st.lat_face_wk2_a, static_cast<long>(w.faces.size()));
    }
}

void rating_curve_list(SolverRegion2D& r, q2d_area& a, Work& w) {
    w.cells.clear();
    w.curves.clear();
    if (!a.is_bc_rc) return;
    for (int32_t k = 1; k <= a.num_rc; ++k) {
        q2d_bc_rc& l = a.bc_rc_a(k);
        append(w.cells, l.cell_a, l.num);
        // Repeats the curve number once per cell to keep curves parallel to cells: curve 1 with
        // two cells and curve 2 with three give 1, 1, 2, 2, 2. The lower limit of 0 matters
        // because a negative count would turn into a huge unsigned one.
        w.curves.insert(w.curves.end(), static_cast<std::size_t>(std::max(l.num, 0)), k);
        lowest_cell(r, l);
    }
    hs::sethydraulicsextbdryratc(r.setup, hs::list_of(w.cells), hs::list_of(w.curves));
}

// Gathers stage hydrograph lines, reaches leaving the area and stage-form structures. It has to
// run after flow_lists, whose marks in check reveal a structure that shares an end cell with a
// flow-form one.
void stage_list(SolverRegion2D& r, q2d_area& a, const Array1<hydro>& hydros, const q2d_links& links, Work& w) {
    w.cells.clear();
    if (a.is_bc_stage)
        for (int32_t k = 1; k <= a.num_stage; ++k) {
            const q2d_bc_stage& l = a.bc_stage_a(k);
            if (hydros(l.nh_pt).is_stage) append(w.cells, l.cell_a, l.num);
        }
    for (int32_t j = 1; j <= a.num_reach_con; ++j) {
        const q2d_reach_end& e = links.reaches[static_cast<std::size_t>(a.reach_con_a(j) - 1)].us;
        if (e.is_2d && e.nqd == a.nqd) append(w.cells, e.link_cell);
    }
    const q2d_store_link& st = store_of(links, a.nqd);
    for (int32_t n : st.lat_stage) {
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        if (lat.seg_cell_tw.empty()) continue;
        // Follows the last segment that is really added, so that with skipped segments at the far
        // end the mark goes on a cell that is in the list.
        int32_t last = lat.seg_cell_tw.front();
        for (std::size_t j = 0; j < lat.seg_cell_tw.size(); ++j) {
            if (lat.is_seg_skip_tw && j < lat.seg_skip_tw.size() && lat.seg_skip_tw[j]) continue;
            w.cells.push_back(lat.seg_cell_tw[j]);
            last = lat.seg_cell_tw[j];
        }
        int32_t& first_mark = w.check[static_cast<std::size_t>(lat.seg_cell_tw.front())];
        // Any mark at all is a conflict here, either -1 from a flow-form side or the number of
        // another stage-form structure.
        if (first_mark != 0) stage_conflict(r, st, lat.seg_cell_tw.front(), lat);
        first_mark = n;
        int32_t& last_mark = w.check[static_cast<std::size_t>(last)];
        // The structure's own number is allowed, since a structure lying in one cell has the same
        // cell at both ends. For structure 3 wholly in cell 40, the first mark sets 3 and this
        // test then finds 3 and passes.
        if (last_mark != 0 && last_mark != n) stage_conflict(r, st, last, lat);
        last_mark = n;
    }
    if (!w.cells.empty()) {
        hs::sethydraulicsextbdryh(r.setup, hs::list_of(w.cells));
        // Each stage cell starts at its own bottom, not at 0: a cell whose stage never rises
        // above its bottom keeps this value, and at 0 the solver would drain the area into
        // it while the step's end (which raises every cell to its bottom) counted almost no
        // flow through it. At its bottom the cell is a free outlet whose flow is counted.
        auto vals = hs::gethydraulicsextbdryhval(r.setup);
        for (std::size_t k = 0; k < w.cells.size(); ++k)
            vals(static_cast<int32_t>(k + 1)) = solverregion2d::cellbottom(r, w.cells[k]);
    }
}

void normal_depth_list(SolverRegion2D& r, q2d_area& a, const q2d_run_settings& s, Work& w) {
    w.cells.clear();
    if (a.is_bc_nd)
        for (int32_t k = 1; k <= a.num_nd; ++k) {
            q2d_bc_nd& l = a.bc_nd_a(k);
            append(w.cells, l.cell_a, l.num);
            lowest_cell(r, l);
        }
    // With no normal-depth cells the solver gets no gradient list at all.
    if (w.cells.empty()) return;
    // The switch decides which of the two gradient boundaries receives the cells; only one of them
    // is set in a run.
    if (!s.is_q2d_norm) {
        hs::sethydraulicsextbdryfgrad(r.setup, hs::list_of(w.cells));
        hs::gethydraulicsextbdryfgradval(r.setup).fill(0.0);
    } else {
        hs::sethydraulicsextbdrygrad(r.setup, hs::list_of(w.cells));
        hs::gethydraulicsextbdrygradval(r.setup).fill(0.0);
    }
}

// Builds the cells that exchange water inside the mesh. A precipitation line takes over the whole
// list; without one, the cells come from internal lines, structures, remote outlets and pump
// stations.
void internal_flow_list(SolverRegion2D& r, q2d_area& a, q2d_area_state& st, const q2d_links& links,
                        const q2d_run_settings& s, Work& w) {
    (void)s;
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    int32_t precip = 0;
    for (int32_t k = 1; k <= a.num_hydro; ++k) {
        q2d_bc_flow& l = a.bc_hydro_a(k);
        if (!l.is_precip) continue;
        // The count stops a second precipitation line before it could replace the list and values
        // registered for the first.
        if (++precip > 1)
            mod_writ::error_stop({"Error with 2D Boundary Condition",
                                  "2D flow area \"" + rtrim(a.name) + "\" has a second precipitation line, \"" +
                                      rtrim(l.name) + "\"",
                                  "An area takes one precipitation hydrograph."});
        w.cells.clear();
        // Cells with a single face are the virtual ones outside the boundary and receive no rain.
        for (int32_t c = 1; c <= g.ncells; ++c)
            if (g.celldata(c).numfaces > 1) w.cells.push_back(c);
        register_internal(r, st, w.cells);
        fresh(l.precip_q_a, static_cast<long>(w.cells.size()));
    }
    // The rain list already has an entry for each cell with more than one face, so a second
    // registration would only replace it with a shorter one.
    if (precip > 0) return;
    w.cells.clear();
    if (a.is_bc_hydro)
        for (int32_t k = 1; k <= a.num_hydro; ++k) {
            q2d_bc_flow& l = a.bc_hydro_a(k);
            if (!l.is_internal) continue;
            append(w.cells, l.cell_a, l.num);
            fresh(l.ws_a, l.num);
            for (int32_t j = 1; j <= l.num; ++j) l.ws_a(j) = ws_of(r, l.cell_a(j));
        }
    const q2d_store_link& store = store_of(links, a.nqd);
    for (int32_t n : store.hyd_lat) {
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        append(w.cells, lat.seg_cell_hw);
        append(w.cells, lat.seg_cell_tw);
    }
    // Goes through all structures of the run, not just the connections of this area, and matches
    // each outlet with its own side. A structure with its headwater here and its tailwater in
    // another area gives this area only its headwater outlets.
    for (const q2d_lat_link& lat : links.lats) {
        const bool hw = lat.is_hw_q2d && lat.nqd_hw == a.nqd, tw = lat.is_tw_q2d && lat.nqd_tw == a.nqd;
        for (const bool side_hw : {true, false}) {
            if (side_hw ? !hw : !tw) continue;
            for (const q2d_outlet_cells& o : lat.outlets)
                if (o.is_hw == side_hw) append(w.cells, o.cells);
        }
    }
    for (int32_t n : store.lat_con) {
        const q2d_lat_link& lat = links.lats[static_cast<std::size_t>(n - 1)];
        if (lat.nqd_tw == a.nqd && lat.is_q2d_stage) append(w.cells, lat.cell_tw);
    }
    for (const q2d_pump_link& p : links.pumps) {
        if (p.is_in_2d && p.nqd_in == a.nqd) w.cells.push_back(p.cell_in);
        if (p.is_out_2d && p.nqd_out == a.nqd) w.cells.push_back(p.cell_out);
    }
    if (w.cells.empty()) return;
    // Each cell may have just one entry, even when a pump and a culvert outlet share it, so that
    // their flows meet in one value. Sorting comes first because unique drops only neighbouring
    // repeats: 12, 7, 12, 9 becomes 7, 9, 12.
    std::sort(w.cells.begin(), w.cells.end());
    w.cells.erase(std::unique(w.cells.begin(), w.cells.end()), w.cells.end());
    register_internal(r, st, w.cells);
}

// Starting face flows of the flow lines: shares by face length, or by conveyance at the
// common water surface for a conveyance line.
void starting_face_flows(SolverRegion2D& r, q2d_area& a, Array1<hydro>& hydros) {
    if (!a.is_bc_hydro) return;
    for (int32_t k = 1; k <= a.num_hydro; ++k) {
        const q2d_bc_flow& line = a.bc_hydro_a(k);
        if (line.nh_pt < 1) continue;
        hydro& h = hydros(line.nh_pt);
        if (!h.is_flow) continue;
        // Values are written to the line that the hydrograph itself names, which need not be the
        // line k that led to it.
        const int32_t slot = h.bc_line;
        q2d_bc_flow& l = a.bc_hydro_a(slot);
        // Faces of 50, 100 and 50 ft give shares of 0.25, 0.5 and 0.25, so a starting flow of 400
        // is split into 100, 200 and 100. The other branch leaves the shares in frac_a to
        // q2d_solve_area_beg_flow.
        if (!l.is_eg_slope && !l.is_internal) {
            float total = 0.0f;
            for (int32_t j = 1; j <= l.num; ++j) total += static_cast<float>(r.geometry.grid.facelength(l.face_a(j)));
            for (int32_t j = 1; j <= l.num; ++j)
                h.frac_a(j) = static_cast<float>(r.geometry.grid.facelength(l.face_a(j))) / total;
        } else {
            q2d_solve_area_beg_flow(h, a, slot, h.flow, r);
        }
        for (int32_t j = 1; j <= h.num_cell; ++j) l.val_a(j) = h.flow * h.frac_a(j);
    }
}

// Starting flows of the reaches that leave the area and have none: what enters the area at
// time 0, less what the other leaving reaches carry, shared equally.
void reach_start_flows(const q2d_area& a, const Array1<hydro>& hydros, q2d_links& links) {
    if (a.num_reach_con <= 0) return;
    auto reach = [&](int32_t j) -> q2d_reach_link& {
        return links.reaches[static_cast<std::size_t>(a.reach_con_a(j) - 1)];
    };
    float q = 0.0f;
    int32_t m = 0;
    for (int32_t j = 1; j <= a.num_reach_con; ++j) {
        const q2d_reach_end& e = reach(j).us;
        if (!e.is_2d || e.nqd != a.nqd) continue;
        // An unset flow is 3.4e38, so anything above 1e38 counts as not given; m is the number of
        // such reaches.
        if (e.q_bc <= 1.0e38f)
            q -= e.q_bc;
        else
            ++m;
    }
    if (m == 0) return;
    // An entering reach with an unset flow lifts q above the limit and ends the loop, before a
    // further unset value could overflow the float. The test after the loop then gives up, as the
    // inflow is not known.
    for (int32_t j = 1; j <= a.num_reach_con && q <= 1.0e38f; ++j) {
        const q2d_reach_end& e = reach(j).ds;
        if (e.is_2d && e.nqd == a.nqd) q += e.q_bc;
    }
    if (!(q < 1.0e38f)) return;
    for (int32_t k = 1; k <= a.num_hydro; ++k) {
        const int32_t h = a.bc_hydro_a(k).nh_pt;
        if (h >= 1 && hydros(h).is_flow) q += hydros(h).flow;
    }
    // Nothing is shared out when the known outflows use up the inflow; the reaches then keep their
    // unset flows.
    if (!(q > 0.0f)) return;
    q /= static_cast<float>(m);
    for (int32_t j = 1; j <= a.num_reach_con; ++j) {
        q2d_reach_link& rl = reach(j);
        if (!rl.us.is_2d || rl.us.nqd != a.nqd) continue;
        // The given flow goes in first, so the test below finds the reach already set and does not
        // put the equal share over it.
        if (rl.is_q_ic_user) rl.us.q_bc = rl.q_ic_user;
        if (rl.us.q_bc > 1.0e38f) {
            rl.us.q_bc = q;
            // The number of table entries is limited by both the stored count and the table's
            // size, and is 0 when either table is empty. The share is then copied to the entries
            // at the node of the reach's first cross section.
            const long entries = mod_data::q_num_a.size() >= 1 && mod_data::q_node_a.extent(2) >= 1
                                     ? std::min<long>(mod_data::q_num_a(1), mod_data::q_node_a.extent(1))
                                     : 0;
            if (entries > 0)
                for (int32_t e = 1; e <= entries; ++e)
                    if (mod_data::q_node_a(e, 1) == rl.node_us) mod_data::q_a(e, 1) = q;
        }
    }
}

}  // namespace

// The order within an area matters. Starting stages come first because the later steps read cell
// water surfaces, flow_lists comes before stage_list because of the marks in check, and the reach
// flows come last and write into links.
void jobinit_q2d_bc(solvermultiple2d::SolverMultiple2D& multi, Array1<q2d_area>& areas,
                    Array1<q2d_area_state>& states, Array1<hydro>& hydros, q2d_links& links,
                    const q2d_run_settings& s) {
    mod_un_data::prog_un_update();
    // every area has its storage-area links and every reach it names its record
    if (links.stores.size() < static_cast<std::size_t>(multi.num_regions))
        links.stores.resize(static_cast<std::size_t>(multi.num_regions));
    // A reach record added here has neither end joined to a 2D area, so the builders can index it
    // and pass over it.
    for (int32_t i = 1; i <= multi.num_regions; ++i)
        for (int32_t j = 1; j <= areas(i).num_reach_con; ++j)
            if (links.reaches.size() < static_cast<std::size_t>(areas(i).reach_con_a(j)))
                links.reaches.resize(static_cast<std::size_t>(areas(i).reach_con_a(j)));
    for (int32_t i = 1; i <= multi.num_regions; ++i) {
        SolverRegion2D& r = multi.regions(i);
        q2d_area& a = areas(i);
        q2d_area_state& st = states(i);
        Work w;
        // One entry more than there are cells, so that the cell number is the index; starting at 0
        // for each area keeps marks from carrying over.
        w.check.assign(static_cast<std::size_t>(r.geometry.grid.ncells) + 1, 0);
        starting_stages(r, a, st, hydros, s);
        flow_lists(r, a, st, hydros, links, s, w);
        rating_curve_list(r, a, w);
        stage_list(r, a, hydros, links, w);
        normal_depth_list(r, a, s, w);
        internal_flow_list(r, a, st, links, s, w);
        starting_face_flows(r, a, hydros);
        reach_start_flows(a, hydros, links);
    }
    mod_un_data::prog_un_update();
}

}  // namespace wep
