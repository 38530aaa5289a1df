// Step-start boundary and source values of the finite-volume network region: reach-end
// flows, stages and friction slopes, lateral inflows, lateral-structure and pump sides and
// the faces of structures given by a family of rating curves. See q1d_solve.h.
//
// Hydrograph values are those of the step end (the run driver's hydrograph update); the
// structure and pump flows are those the matrix assembly at iteration 0 evaluated on the
// start-of-step unknowns. Nothing is weighted between the start and the end of the step.
// Sign: a source flow of a cell counts positive out of the cell, so inflows are subtracted.
#include "coupling/q1d_solve.h"

#include <algorithm>

#include "network/rating_families.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/topology.h"
#include "state/unsteady_series.h"

namespace wep {

namespace {

using hydraulicsetup::ValueView;

// Entry `pos` of a value view, when the position lies inside it (a cell or side not on the
// list of the kind is left alone rather than written outside the list).
inline bool in_view(const ValueView& v, int32_t pos) { return !v.absent() && pos >= 1 && pos <= v.size(); }

// Position of a cell in the list of its kind.
inline int32_t pos_of(const hydraulicsetup::HydraulicSetup& s, int32_t cell) {
    return cell >= 1 && cell <= s.cell_pos.ubound() ? s.cell_pos(cell) : 0;
}

void add_source(const hydraulicsetup::HydraulicSetup& s, const ValueView& v, int32_t cell, float q) {
    const int32_t p = pos_of(s, cell);
    if (in_view(v, p)) v(p) -= static_cast<double>(q);
}

}  // namespace

namespace {

// The three views of a kind's face values with every value set to 0.
q1d_face_values cleared(q1d_face_values v) {
    v.flow.fill(0.0);
    v.dz_up.fill(0.0);
    v.dz_dn.fill(0.0);
    return v;
}

}  // namespace

q1d_face_values q1d_side_values_cleared(hydraulicsetup::HydraulicSetup& s) {
    if (s.latr_faces.size() == 0) return {};
    namespace hs = hydraulicsetup;
    return cleared({hs::gethydraulicsfacebdrylatrval(s), hs::gethydraulicsfacebdrylatrgradvalup(s),
                    hs::gethydraulicsfacebdrylatrgradvaldn(s)});
}

q1d_face_values q1d_family_values_cleared(hydraulicsetup::HydraulicSetup& s) {
    if (s.fmrc_faces.size() == 0) return {};
    namespace hs = hydraulicsetup;
    return cleared({hs::gethydraulicsfacebdryfmrcval(s), hs::gethydraulicsfacebdryfmrcgradvalup(s),
                    hs::gethydraulicsfacebdryfmrcgradvaldn(s)});
}

void q1d_add_pump_sides(const q1d_face_values& v) {
    const int32_t np = std::min<int32_t>(
        mod_pump::num_pump,
        static_cast<int32_t>(std::min(mod_data::pump_i_a.ubound(), mod_pump::pump_c_a.ubound())));
    for (int32_t k = 1; k <= np; ++k)
        q1d_solve_area_beg_pump(mod_data::pump_i_a(k), mod_pump::pump_c_a(k), v.flow, v.dz_up, v.dz_dn);
}

void q1d_solve_area_beg(const job_c& job, solverregion1d::SolverRegion1D& region,
                        q1d_piece_flows_fn piece_flows_of) {
    namespace hs = hydraulicsetup;
    namespace ud = mod_un_data;
    hs::HydraulicSetup& s = region.hydraulics;

    // 1. Flows and sides start from 0; stages and slopes keep what was last written.
    ValueView flow_bc_ext_values, flow_bc_int_values, h_bc_values, grad_bc_values;
    if (s.flow_cells.size() > 0) {
        flow_bc_ext_values = hs::gethydraulicsextbdryflowval(s);
        flow_bc_ext_values.fill(0.0);
    }
    if (s.int_flow_cells.size() > 0) {
        flow_bc_int_values = hs::gethydraulicsintbdryflowval(s);
        flow_bc_int_values.fill(0.0);
    }
    if (s.stage_cells.size() > 0) h_bc_values = hs::gethydraulicsextbdryhval(s);
    if (s.fgrad_cells.size() > 0) grad_bc_values = hs::gethydraulicsextbdryfgradval(s);
    const q1d_face_values ls = q1d_side_values_cleared(s);
    const q1d_face_values fmrc = q1d_family_values_cleared(s);

    // 2. Reach ends.
    const int32_t nreach = std::min<int32_t>(job.num_reach, static_cast<int32_t>(ud::reach_un_a.ubound()));
    for (int32_t r = 1; r <= nreach; ++r) {
        const reach_un& ru = ud::reach_un_a(r);
        if (ru.is_us_hydro && ru.hydro_us >= 1 && ru.hydro_us <= ud::hydro_a.ubound()) {
            const hydro& h = ud::hydro_a(ru.hydro_us);
            const int32_t p = pos_of(s, ru.nc_us);
            if (h.is_flow && in_view(flow_bc_ext_values, p)) flow_bc_ext_values(p) = static_cast<double>(h.flow);
        }
        if (ru.is_ds_hydro && ru.hydro_ds >= 1 && ru.hydro_ds <= ud::hydro_a.ubound()) {
            const hydro& h = ud::hydro_a(ru.hydro_ds);
            const int32_t p = pos_of(s, ru.nc_ds);
            if (h.is_stage && in_view(h_bc_values, p)) h_bc_values(p) = static_cast<double>(h.stage);
        }
        if (ru.is_ds_normal) {
            const int32_t p = pos_of(s, ru.nc_ds);
            if (in_view(grad_bc_values, p)) grad_bc_values(p) = -static_cast<double>(ru.friction_slope);
        }
    }

    // 3. Lateral inflows.
    const int32_t nlat = std::min<int32_t>(ud::lat_total, static_cast<int32_t>(ud::hydro_lat_a.ubound()));
    for (int32_t i = 1; i <= nlat; ++i) {
        const hydro_lat& l = ud::hydro_lat_a(i);
        const float q = l.flow;
        if (l.is_uniform) {
            const int32_t n = std::min<int32_t>(l.num_ics_span, static_cast<int32_t>(l.length_a.ubound()));
            for (int32_t j = 1; j <= n - 1 && j <= l.q1d_cell_a.ubound(); ++j)
                add_source(s, flow_bc_int_values, l.q1d_cell_a(j), q * l.length_a(j + 1));
        } else if (l.is_store) {
            const int32_t sa = l.node >= 1 && l.node <= mod_data::node_a.ubound() ? mod_data::node_a(l.node).type_pt : 0;
            if (sa >= 1 && sa <= mod_q1d::nsa2ncsa.ubound()) add_source(s, flow_bc_int_values, mod_q1d::nsa2ncsa(sa), q);
        } else {
            add_source(s, flow_bc_int_values, l.q1d_cell, q);
        }
    }

    // 4. Lateral structures.
    const int32_t nlw = std::min<int32_t>(job.num_l_weir, static_cast<int32_t>(mod_data::l_weir_i_a.ubound()));
    for (int32_t k = 1; k <= nlw; ++k)
        q1d_solve_area_beg_lat(mod_data::l_weir_i_a(k), piece_flows_of(k), ls.flow, ls.dz_up, ls.dz_dn);

    // 5. Pump stations.
    q1d_add_pump_sides(ls);

    // 6. Structures given by a family of rating curves.
    const int32_t nibc = std::min<int32_t>(mod_ibc::nibc, static_cast<int32_t>(varo_ibc::ibc_con.ubound()));
    for (int32_t b = 1; b <= nibc; ++b)
        if (varo_ibc::ibc_con(b).ibc_kind == 5)
            q1d_solve_area_beg_ib(region, b, fmrc.flow, fmrc.dz_up, fmrc.dz_dn);
}

void q1d_solve_area_beg_lat(const l_weir_i& lw, const q1d_piece_flows& pieces, const ValueView& ls_flow_values, const ValueView& ls_dz_hw,
                            const ValueView& ls_dz_tw) {
    const int32_t n = std::min<int32_t>(lw.q1d_num_piece, static_cast<int32_t>(lw.q1d_piece_bdry_a.ubound()));
    const std::size_t avail = std::min({pieces.q.size(), pieces.dq_dz_hw.size(), pieces.dq_dz_tw.size()});
    for (int32_t p = 1; p <= n && static_cast<std::size_t>(p) <= avail; ++p) {
        const int32_t k = lw.q1d_piece_bdry_a(p);
        if (!in_view(ls_flow_values, k)) continue;
        const std::size_t j = static_cast<std::size_t>(p - 1);
        ls_flow_values(k) += static_cast<double>(pieces.q[j]);
        ls_dz_hw(k) += static_cast<double>(pieces.dq_dz_hw[j]);
        ls_dz_tw(k) += static_cast<double>(pieces.dq_dz_tw[j]);
    }
}

void q1d_solve_area_beg_pump(const pump_i& pi, const pump_c& pc, const ValueView& ls_flow_values, const ValueView& ls_dz_hw,
                             const ValueView& ls_dz_tw) {
    const int32_t k = pi.q1d_bdry;
    if (!in_view(ls_flow_values, k)) return;
    ls_flow_values(k) += static_cast<double>(pc.q);
    ls_dz_hw(k) += static_cast<double>(pc.dq_dzin);
    ls_dz_tw(k) += static_cast<double>(pc.dq_dzout);
}

void q1d_solve_area_beg_ib(solverregion1d::SolverRegion1D& region, int32_t ibc,
                           const ValueView& fmrc_flow_values, const ValueView& fmrc_dz_hw,
                           const ValueView& fmrc_dz_tw) {
    const gridgeometry1d::GridGeometry1D& g = region.geometry.gridgeom;
    const Array1<double>& ws = region.engine.cellwsel;
    const int32_t i1 = varo_ibc::ibc_con(ibc).ics_up;
    if (i1 < 1 || i1 + 1 > g.nxsfaces) return;
    // the cell upstream of the structure and the cell that spans it
    const float z1 = static_cast<float>(ws(g.facecell_us(i1)));
    const float z2 = static_cast<float>(ws(g.facecell_us(i1 + 1)));
    const rc_flow f = rchy_q1d(ibc, 0, z1, z2);
    const int32_t n = ibc <= varo_ibc::ibc_q1d_fmrc_pt_a.ubound() ? varo_ibc::ibc_q1d_fmrc_pt_a(ibc) : 0;
    if (!in_view(fmrc_flow_values, n)) return;
    fmrc_flow_values(n) = static_cast<double>(f.q);
    fmrc_dz_hw(n) = static_cast<double>(f.dq_dzh);
    fmrc_dz_tw(n) = static_cast<double>(f.dq_dzt);
}

}  // namespace wep
