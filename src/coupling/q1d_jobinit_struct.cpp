// Structure sides of the finite-volume 1D network; see q1d_jobinit_struct.h.
#include "coupling/q1d_jobinit_struct.h"

#include <string>
#include <vector>

#include "core/text.h"
#include "services/mod_writ.h"
#include "solver/q2d_boundary_store.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "structures/lateral_unsteady.h"

namespace wep {

using gridgeometry1d::GridGeometry1D;

namespace {

// The structure's stationing from its set-up, null when it has none.
const lw_un_rec* lat_stationing_of(int32_t nlw) {
    if (nlw < 1 || static_cast<std::size_t>(nlw) > mod_lw_un::rec_a.size()) return nullptr;
    const lw_un_rec& s = mod_lw_un::rec_a[static_cast<std::size_t>(nlw - 1)];
    return s.is_set_up ? &s : nullptr;
}

std::string lat_name_for_sides(const l_weir_i& rec) {
    std::string t = "Lateral structure at node " + std::to_string(rec.nsec);
    if (rec.nsec >= 1 && rec.nsec <= mod_data::node_a.ubound()) t += " (" + rtrim(mod_data::node_a(rec.nsec).node_name) + ")";
    return t;
}

// The cross-section face of node n; a node without one stops the run (what).
int32_t side_node_face(const GridGeometry1D& g, int32_t n, const std::string& what) {
    const int32_t f = n >= 1 && n <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(n) : 0;
    if (f < 1 || f > g.nxsfaces)
        mod_writ::error_stop({what + " names node " + std::to_string(n) +
                                  ", which has no cross section in the finite-volume network.",
                              "The computation cannot continue."});
    return f;
}

// The cell of storage area n (0 for a 2D area).
int32_t side_storage_cell(int32_t n) {
    return n >= 1 && n <= mod_q1d::nsa2ncsa.ubound() ? mod_q1d::nsa2ncsa(n) : 0;
}

// Faces of a side's sections and the cell of each segment between two of them (the from-cell
// of the segment's downstream section face).
void side_section_faces(const GridGeometry1D& g, const std::vector<int32_t>& nodes, const std::string& what,
                Dyn1<int32_t>& faces, Dyn1<int32_t>& cells) {
    const auto n = static_cast<int32_t>(nodes.size());
    faces.allocate(n);
    cells.allocate(std::max(n - 1, 0));
    for (int32_t i = 1; i <= n; ++i) {
        faces(i) = side_node_face(g, nodes[static_cast<std::size_t>(i - 1)], what);
        if (i >= 2) cells(i - 1) = g.facecell_us(faces(i));
    }
}

// Cell of the segment that holds x strictly inside (the last such segment); when none does,
// the nearest segment's: the first at or before the first station, the last at or beyond the
// last, else the one that ends where x lies. 0 without segments.
int32_t piece_segment_cell(const std::vector<double>& sta, const Dyn1<int32_t>& cells, double x) {
    const auto nseg = static_cast<int32_t>(sta.size()) - 1;
    if (nseg < 1 || cells.size() < nseg) return 0;
    int32_t cell = 0;
    for (int32_t k = 1; k <= nseg; ++k)
        if (sta[static_cast<std::size_t>(k - 1)] < x && x < sta[static_cast<std::size_t>(k)]) cell = cells(k);
    if (cell != 0) return cell;
    if (x <= sta.front()) return cells(1);
    for (int32_t k = 1; k <= nseg; ++k)
        if (x <= sta[static_cast<std::size_t>(k)]) return cells(k);
    return cells(nseg);
}

std::vector<double> stations_widened(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

// Runs of consecutive pieces with the same cell go to that cell's side list in one block,
// in piece order; pieces without a cell (0) go nowhere.
void append_piece_runs(GridGeometry1D& g, const Dyn1<int32_t>& piece_cell, const Dyn1<int32_t>& piece_face, int32_t n,
                 bool is_hw) {
    if (n < 1) return;
    int32_t nc_old = piece_cell(1), nc_num = 0;
    auto close = [&](int32_t j_next) {
        if (nc_old > 0 && nc_num > 0)
            jobinit_q1d_f_con_sides(g, nc_old, nc_num, std::span<const int32_t>(&piece_face(j_next - nc_num), nc_num),
                                    is_hw);
    };
    for (int32_t j = 1; j <= n; ++j) {
        if (piece_cell(j) == nc_old) {
            ++nc_num;
        } else {
            close(j);
            nc_old = piece_cell(j);
            nc_num = 1;
        }
    }
    close(n + 1);
}

// Side counters: the next side's face number and list position.
struct side_counter {
    int32_t num_face = 0;
    int32_t num_bdry = 0;
    int32_t last_face = 0;  // highest face number the grid holds
    Array1<int32_t>* face_pt_a = nullptr;
    Array1<int32_t>* bdry_a = nullptr;
    // Takes the next side; more sides than the grid and the lists were sized for stop the run.
    void next() {
        ++num_face;
        ++num_bdry;
        if (num_face > last_face || num_bdry > face_pt_a->ubound() || num_bdry > bdry_a->ubound())
            mod_writ::error_stop({"The structures of the network make more sides (" + std::to_string(num_bdry) +
                                      ") than the finite-volume grid holds.",
                                  "The computation cannot continue."});
        (*bdry_a)(num_bdry) = num_bdry;
        (*face_pt_a)(num_bdry) = num_face;
    }
};

void lateral_piece_sides(GridGeometry1D& g, l_weir_i& rec, const lw_un_rec& s, side_counter& sc) {
    const std::string what = lat_name_for_sides(rec);
    // 1. Headwater faces and segment cells.
    side_section_faces(g, s.su.hw.node, what, rec.q1d_hw_face_a, rec.q1d_hw_cell_a);
    // 2. Tailwater: a reach as the headwater, a storage area its one cell; a tailwater
    // outside the system or in a 2D area has no cells (its flow leaves the network).
    const bool tw_reach = s.tw == lw_un_side::reach;
    const bool tw_store = s.tw == lw_un_side::storage_area;
    if (tw_reach) {
        side_section_faces(g, s.su.tw.node, what, rec.q1d_tw_face_a, rec.q1d_tw_cell_a);
    } else if (tw_store) {
        rec.q1d_tw_cell_a.allocate(1);
        rec.q1d_tw_cell_a(1) = side_storage_cell(s.su.tw.node.empty() ? s.in.tw.nst : s.su.tw.node.front());
    }
    // 3. Piece lists.
    const int32_t np = std::max(static_cast<int32_t>(s.su.sta_new.size()) - 1, 0);
    rec.q1d_num_piece = np;
    rec.q1d_piece_face_a.allocate(np);
    rec.q1d_piece_bdry_a.allocate(np);
    rec.q1d_piece_hw_cell_a.allocate(np);
    rec.q1d_piece_tw_cell_a.allocate(np);
    // 4. Piece cells, by the midpoint of each piece (in double precision).
    const std::vector<double> sta_hw = stations_widened(s.su.hw.sta), sta_tw = stations_widened(s.su.tw.sta);
    const std::vector<double> sta_new = stations_widened(s.su.sta_new);
    for (int32_t j = 1; j <= np; ++j) {
        const double d_sta = (sta_new[static_cast<std::size_t>(j - 1)] + sta_new[static_cast<std::size_t>(j)]) * 0.5;
        rec.q1d_piece_hw_cell_a(j) = piece_segment_cell(sta_hw, rec.q1d_hw_cell_a, d_sta);
        rec.q1d_piece_tw_cell_a(j) = tw_reach ? piece_segment_cell(sta_tw, rec.q1d_tw_cell_a, d_sta)
                                     : tw_store ? rec.q1d_tw_cell_a(1)
                                                : 0;
    }
    // 5. Sides.
    for (int32_t j = 1; j <= np; ++j) {
        sc.next();
        rec.q1d_piece_bdry_a(j) = sc.num_bdry;
        rec.q1d_piece_face_a(j) = sc.num_face;
        g.facecell_us(sc.num_face) = rec.q1d_piece_hw_cell_a(j);
        g.facecell_ds(sc.num_face) = rec.q1d_piece_tw_cell_a(j);
    }
    // 6. Side lists, by runs of pieces in one cell.
    append_piece_runs(g, rec.q1d_piece_hw_cell_a, rec.q1d_piece_face_a, np, true);
    append_piece_runs(g, rec.q1d_piece_tw_cell_a, rec.q1d_piece_face_a, np, false);
}

// The cell of a pump end: a storage area's cell, else the cell downstream of the node's
// cross section; 0 for no end (an outlet number of 0 or less) or an end in a 2D area.
int32_t pump_end_cell(const GridGeometry1D& g, bool is_sa, int32_t store_num, int32_t node_num, const pump_i& p) {
    if (is_sa) return side_storage_cell(store_num);
    return g.facecell_ds(side_node_face(g, node_num, "Pump station " + rtrim(p.name)));
}

}  // namespace

int32_t q1d_lat_num_piece(int32_t nlw) {
    if (nlw < 1 || nlw > mod_data::l_weir_i_a.ubound() || !mod_data::l_weir_i_a(nlw).is_hw_river) return 0;
    const lw_un_rec* s = lat_stationing_of(nlw);
    if (s == nullptr || s->hw != lw_un_side::reach) return 0;
    return std::max(static_cast<int32_t>(s->su.sta_new.size()) - 1, 0);
}

void jobinit_q1d_f_con_sides(GridGeometry1D& g, int32_t cell, int32_t count, std::span<const int32_t> sides,
                             bool is_hw) {
    if (count <= 0) return;
    struccelldata::StrucCellData& l = g.cellsides(cell);
    const int32_t n_old = l.count;
    const std::vector<int32_t> idx_old(l.idx.data(), l.idx.data() + n_old);
    const std::vector<int32_t> orien_old(l.orien.data(), l.orien.data() + n_old);
    struccelldata::allocatecellsdata(l, n_old + count);
    for (int32_t k = 1; k <= n_old; ++k) {
        l.idx(k) = idx_old[static_cast<std::size_t>(k - 1)];
        l.orien(k) = orien_old[static_cast<std::size_t>(k - 1)];
    }
    for (int32_t k = 1; k <= count; ++k) {
        l.idx(n_old + k) = sides[static_cast<std::size_t>(k - 1)];
        l.orien(n_old + k) = is_hw ? 1 : -1;
    }
}

void jobinit_q1d_f_con(const job_c& job, solverregion1d::SolverRegion1D& r, Array1<int32_t>& face_pt_a,
                       Array1<int32_t>& bdry_a) {
    GridGeometry1D& g = r.geometry.gridgeom;
    side_counter sc;
    sc.num_face = g.nxsfaces;
    sc.last_face = g.nxsfaces + g.nsides;
    sc.face_pt_a = &face_pt_a;
    sc.bdry_a = &bdry_a;

    // Lateral structures whose headwater is a reach: their pieces.
    const int32_t nlw_max = std::min(job.num_l_weir, static_cast<int32_t>(mod_data::l_weir_i_a.ubound()));
    for (int32_t nlw = 1; nlw <= nlw_max; ++nlw) {
        l_weir_i& rec = mod_data::l_weir_i_a(nlw);
        if (!rec.is_hw_river) continue;
        const lw_un_rec* s = lat_stationing_of(nlw);
        if (s == nullptr || s->hw != lw_un_side::reach) continue;
        lateral_piece_sides(g, rec, *s, sc);
    }

    // Pump stations: one side each, from the cell pumped from to the cell pumped to.
    const int32_t npump = std::min(mod_pump::num_pump, static_cast<int32_t>(mod_data::pump_i_a.ubound()));
    for (int32_t np = 1; np <= npump; ++np) {
        pump_i& p = mod_data::pump_i_a(np);
        sc.next();
        p.q1d_bdry = sc.num_bdry;
        p.q1d_from_cell = pump_end_cell(g, p.is_sa_in, p.use_in, p.loc_in, p);
        p.q1d_to_cell = p.loc_out > 0 ? pump_end_cell(g, p.is_sa_out, p.use_out, p.loc_out, p) : 0;
        g.facecell_us(sc.num_face) = p.q1d_from_cell;
        g.facecell_ds(sc.num_face) = p.q1d_to_cell;
        const int32_t side = sc.num_face;
        if (p.q1d_from_cell > 0) jobinit_q1d_f_con_sides(g, p.q1d_from_cell, 1, std::span<const int32_t>(&side, 1), true);
        if (p.q1d_to_cell > 0) jobinit_q1d_f_con_sides(g, p.q1d_to_cell, 1, std::span<const int32_t>(&side, 1), false);
    }
}

void jobinit_q1d_f_con_bdry(const job_c& /*job*/, solverregion1d::SolverRegion1D& r, const Array1<int32_t>& face_pt_a,
                            const Array1<int32_t>& bdry_a, int32_t s) {
    const int32_t n = std::clamp(s, 0, static_cast<int32_t>(std::min(face_pt_a.size(), bdry_a.size())));
    hydraulicsetup::sethydraulicsfacebdrylatr(r.hydraulics, hydraulicsetup::list_of(face_pt_a.data(), n),
                                              hydraulicsetup::list_of(bdry_a.data(), n));
}

void jobinit_q1d_f_con_ib(const job_c& /*job*/, solverregion1d::SolverRegion1D& r) {
    const GridGeometry1D& g = r.geometry.gridgeom;
    const int32_t nibc = std::max(mod_ibc::nibc, 0);
    std::vector<int32_t> faces(static_cast<std::size_t>(nibc), 0);
    varo_ibc::ibc_q1d_fmrc_pt_a.deallocate();
    varo_ibc::ibc_q1d_fmrc_pt_a.allocate(nibc);
    int32_t n = 0;
    for (int32_t ibc = 1; ibc <= nibc && ibc <= varo_ibc::ibc_con.ubound(); ++ibc) {
        const ibc_con_rec& con = varo_ibc::ibc_con(ibc);
        if (con.ibc_kind != 5) continue;
        ++n;
        varo_ibc::ibc_q1d_fmrc_pt_a(ibc) = n;
        faces[static_cast<std::size_t>(n - 1)] =
            side_node_face(g, con.node_num, "The structure of internal boundary " + std::to_string(ibc));
    }
    hydraulicsetup::sethydraulicsfacebdryfmrc(r.hydraulics, hydraulicsetup::list_of(faces.data(), n));
}

}  // namespace wep
