// Job-start set-up of the finite-volume 1D network: the order of the steps, the solver
// settings of the region and its boundary conditions (the grid itself is laid out in
// q1d_jobinit_grid.cpp).
#include "coupling/q1d_jobinit.h"

#include <malloc.h>

#include <algorithm>
#include <limits>
#include <bit>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "coupling/q1d_jobinit_struct.h"
#include "coupling/q1d_jobinit_tables.h"
#include "services/mod_writ.h"
#include "solver/fv1d_bath_tables.h"
#include "solver/q2d_boundary_store.h"
#include "state/fv_settings.h"
#include "state/network_unknowns.h"
#include "state/run_options.h"
#include "state/unsteady_arrays.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

using hydraulicsetup::list_of;

std::string q1d_end_text(int32_t r, bool is_us) {
    const reach& rc = mod_data::reach(r);
    return std::string(is_us ? "upstream" : "downstream") + " end of River " + rtrim(rc.river_name) + ", Reach " +
           rtrim(rc.reach_name);
}

[[noreturn]] void q1d_setup_stop(const std::string& fault) {
    mod_writ::error_stop({"Finite-volume 1D network: " + fault, "The computation cannot continue."});
}

// One warning line for every reach end whose boundary is of a kind the region does not take
// (an upstream stage or stage-and-flow hydrograph, a downstream flow or stage-and-flow
// hydrograph) while it has none that the region takes: that end is a closed wall.
void q1d_warn_undeclared_ends(const job_c& job) {
    std::vector<std::string> lines;
    const auto warn = [&](int32_t r, bool is_us, const char* kind) {
        lines.push_back("Warning! Finite-volume 1D network: the " + q1d_end_text(r, is_us) + " has a " + kind +
                        ", which the finite-volume network does not take as a boundary; that end is a closed wall.");
    };
    for (int32_t r = 1; r <= job.num_reach; ++r) {
        const reach_un& ru = mod_un_data::reach_un_a(r);
        if (!ru.is_us_flow) {
            if (ru.is_us_stage_flow)
                warn(r, true, "stage and flow hydrograph");
            else if (ru.is_us_stage)
                warn(r, true, "stage hydrograph");
        }
        if (!ru.is_ds_stage && !ru.is_ds_normal && !ru.is_ds_rating) {
            if (ru.is_ds_stage_flow)
                warn(r, false, "stage and flow hydrograph");
            else if (ru.is_ds_flow)
                warn(r, false, "flow hydrograph");
        }
    }
    // the buffer holds 20 lines: send them in blocks
    for (std::size_t i = 0; i < lines.size(); i += mod_writ::line_a_count) {
        const std::size_t n = std::min<std::size_t>(mod_writ::line_a_count, lines.size() - i);
        for (std::size_t k = 0; k < n; ++k) mod_writ::line_a(static_cast<int>(k + 1)) = lines[i + k];
        mod_writ::mwr_l_all(static_cast<int>(n));
    }
}

// The downstream cell of face f for lateral inflow i, checked against the grid.
int32_t q1d_lateral_cell(const gridgeometry1d::GridGeometry1D& g, int32_t i, int32_t f) {
    if (f < 1 || f > g.nxsfaces)
        q1d_setup_stop("lateral inflow " + std::to_string(i) + " names cross section " + std::to_string(f) +
                       ", which the network does not have.");
    return g.facecell_ds(f);
}

// The cells of the lateral inflow hydrographs, in order: one per cross section of a uniform
// inflow's range (also kept in its q1d_cell_a), the cell of a storage area, or the cell
// below the cross section of a point inflow (also kept in its q1d_cell).
std::vector<int32_t> q1d_lateral_cells(const job_c& job, const gridgeometry1d::GridGeometry1D& g) {
    std::vector<int32_t> cells;
    const int32_t nlat = std::min<int32_t>(mod_un_data::lat_total, mod_un_data::hydro_lat_a.ubound());
    for (int32_t i = 1; i <= nlat; ++i) {
        hydro_lat& l = mod_un_data::hydro_lat_a(i);
        if (l.is_uniform) {
            const int32_t n = std::max(l.ics_ds - l.ics + 1, 0);  // the cross sections of its range
            l.q1d_cell_a.allocate(n);
            for (int32_t k = 1; k <= n; ++k) {
                l.q1d_cell_a(k) = q1d_lateral_cell(g, i, l.ics + k - 1);
                cells.push_back(l.q1d_cell_a(k));
            }
        } else if (l.is_store) {
            const int32_t s = l.node >= 1 && l.node <= mod_data::node_a.ubound() ? mod_data::node_a(l.node).type_pt : 0;
            const int32_t c = s >= 1 && s <= std::min<int32_t>(job.num_store, mod_q1d::nsa2ncsa.ubound())
                                  ? mod_q1d::nsa2ncsa(s)
                                  : 0;
            if (c == 0)
                q1d_setup_stop("lateral inflow " + std::to_string(i) + " enters " +
                               (s >= 1 && s <= mod_data::store_a.ubound()
                                    ? "storage area " + rtrim(mod_data::store_a(s).name)
                                    : "storage area " + std::to_string(s)) +
                               ", which is no cell of the network (a 2D flow area or none).");
            cells.push_back(c);
        } else {
            l.q1d_cell = q1d_lateral_cell(g, i, l.ics);
            cells.push_back(l.q1d_cell);
        }
    }
    return cells;
}

}  // namespace

bool q1d_compacts_section_tables(const job_c& job) {
    // Structures, lateral structures, 2D areas, pumps, breaches, sediment, Modified Puls
    // reaches, groundwater links, rating curves at sections and interior stage or flow
    // series read a section's storage areas and top widths from its table within the run; so
    // do the exchange file's equation terms, the volume check and the on-demand tables.
    const auto any = [](const Array1<int32_t>& a) {
        return a.allocated() && std::any_of(a.begin(), a.end(), [](int32_t v) { return v > 0; });
    };
    return !mod_cxs::is_xs_tab && job.num_ib == 0 && job.num_br == 0 && job.num_l_weir == 0 &&
           job.num_i_weir == 0 && job.num_q2d == 0 && job.num_levee_breach == 0 && mod_pump::num_pump == 0 &&
           !job.is_sed && !job.is_unsteady_sed && !job.is_sed_transport && !job.is_q2d && !job.is_conn &&
           !mod_un_data::is_modpuls && mod_un_data::kib_total == 0 && !mod_misc::is_rating_xsec &&
           !any(mod_data::in_rc_pt_a) && !any(mod_un_data::groundwater_ics_pt_a) &&
           !mod_un_con::is_qw_write && !mod_ccomp::is_dq_error_fix;
}

void q1d_compact_section_tables(const job_c& job) {
    if (!q1d_compacts_section_tables(job)) return;
    Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
    if (!tab.allocated()) return;
    // The reach ends' boundary rows look up the whole table of the end section, and read the
    // equivalent length of the end segment, which the areas of both its sections make.
    std::vector<char> is_end(static_cast<std::size_t>(std::max<long>(tab.ubound(), 0)) + 1, 0);
    const auto mark = [&](int32_t i) {
        if (i >= tab.lbound() && i <= tab.ubound()) is_end[static_cast<std::size_t>(i)] = 1;
    };
    const long nrch = std::min(mod_cbnd::icsu.ubound(), mod_cbnd::icsd.ubound());
    for (long k = std::max(mod_cbnd::icsu.lbound(), mod_cbnd::icsd.lbound()); k <= nrch; ++k) {
        const int32_t first = mod_cbnd::icsu(k), last = mod_cbnd::icsd(k);
        for (const int32_t i : {first, first + 1, last - 1, last})
            if (i >= first && i <= last) mark(i);
    }
    for (long i = tab.lbound(); i <= tab.ubound(); ++i)
        if (!is_end[static_cast<std::size_t>(i)]) tab(i).compact();
    // the freed room back to the system before the region takes its own
    malloc_trim(0);
}

namespace {
// The face tables the sections' tables read their channel areas from (not owned).
const Array1<gridbathface1d::GridBathFace1D>* shared_faces = nullptr;
WEP_KEEP_INITIAL(shared_faces);

// Point k of section i's table is point k + 1 of face i's (the face's first is the invert);
// section i is t's place among the sections' tables.
float face_channel_area(const cvar_xs& t, int32_t k) {
    const Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
    const long i = tab.lbound() + (&t - &tab(tab.lbound()));
    if (shared_faces == nullptr || i < shared_faces->lbound() || i > shared_faces->ubound() || i > tab.ubound())
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>((*shared_faces)(i).area_chan(k + 1));
}
}  // namespace

void q1d_share_channel_areas(solverregion1d::SolverRegion1D& r) {
    Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
    const Array1<gridbathface1d::GridBathFace1D>& faces = r.geometry.bath.bathfaces;
    if (!tab.allocated() || !faces.allocated()) return;
    const long last = std::min(tab.ubound(), faces.ubound());
    shared_faces = &faces;
    bool any = false;
    for (long i = std::max(tab.lbound(), faces.lbound()); i <= last; ++i) {
        cvar_xs& t = tab(i);
        const gridbathface1d::GridBathFace1D& face = faces(i);
        const int32_t n = t.points_alloc();
        if (t.width != cvar_xs::compact_values || n < 1 || face.npts != n + 1) continue;
        bool same = true;
        for (int32_t k = 1; k <= n && same; ++k) {
            const double a = face.area_chan(k + 1);
            const float f = static_cast<float>(a);
            same = static_cast<double>(f) == a && std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(std::as_const(t).area_ch(k));
        }
        if (!same) continue;
        t.share_channel_area(face_channel_area);
        any = true;
    }
    if (any) malloc_trim(0);
}

void q1d_own_channel_area(int32_t i) {
    Array1<cvar_xs>& tab = mod_data::cvar_xs_a;
    if (tab.allocated() && i >= tab.lbound() && i <= tab.ubound()) tab(i).own_channel_area();
}

void jobinit_q1d(const job_c& job, solverregion1d::SolverRegion1D& r) {
    q1d_compact_section_tables(job);
    q1d_property_tables tables;
    jobinit_q1d_read_tables(job.num_junction, tables, false);  // the face rows are read as the faces are made
    jobinit_q1d_grid(job, r);
    jobinit_q1d_fill_tables(std::move(tables), r);
    jobinit_q1d_region(job, r);
    q1d_share_channel_areas(r);
}

void jobinit_q1d_region(const job_c& job, solverregion1d::SolverRegion1D& r) {
    solvercontrol::initsolvercontrolsolvertype(r.control, equations::shallow_water);
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    const int32_t nsides = g.nsides;

    // the structure sides join the cells' side lists before the solver builds its matrix
    if (job.num_l_weir > 0 || mod_pump::num_pump > 0) jobinit_q1d_f_con(job, r, mod_q1d::face_pt_a, mod_q1d::bdry_a);
    solverregion1d::initregionsolver(r);
    if (nsides > 0) jobinit_q1d_f_con_bdry(job, r, mod_q1d::face_pt_a, mod_q1d::bdry_a, nsides);
    if (mod_ibc::nibc > 0) jobinit_q1d_f_con_ib(job, r);

    hydraulicsetup::HydraulicSetup& h = r.hydraulics;
    const auto gather = [&](auto&& want, bool is_us) {
        std::vector<int32_t> cells;
        for (int32_t k = 1; k <= job.num_reach; ++k) {
            const reach_un& ru = mod_un_data::reach_un_a(k);
            if (want(ru)) cells.push_back(is_us ? ru.nc_us : ru.nc_ds);
        }
        return cells;
    };
    const std::vector<int32_t> flow = gather([](const reach_un& ru) { return ru.is_us_flow; }, true);
    if (!flow.empty()) hydraulicsetup::sethydraulicsextbdryflow(h, list_of(flow));
    const std::vector<int32_t> lateral = q1d_lateral_cells(job, g);
    if (!lateral.empty()) hydraulicsetup::sethydraulicsintbdryflow(h, list_of(lateral));
    const std::vector<int32_t> stage = gather([](const reach_un& ru) { return ru.is_ds_stage; }, false);
    if (!stage.empty()) hydraulicsetup::sethydraulicsextbdryh(h, list_of(stage));
    const std::vector<int32_t> slope = gather([](const reach_un& ru) { return ru.is_ds_normal; }, false);
    if (!slope.empty()) hydraulicsetup::sethydraulicsextbdryfgrad(h, list_of(slope));

    // rating curves: curve k is the downstream curve of the k-th reach that has one
    std::vector<int32_t> rc_cells, rc_curves;
    ratingcurves::RatingCurves& curves = r.geometry.ratcurves;
    for (int32_t k = 1; k <= job.num_reach; ++k) {
        const reach_un& ru = mod_un_data::reach_un_a(k);
        if (!ru.is_ds_rating) continue;
        const int32_t ic = static_cast<int32_t>(rc_curves.size()) + 1;
        if (ic > curves.num_curves) q1d_setup_stop("more downstream rating curves than the region holds.");
        const int32_t np = ru.num_rating;
        if (np < 0 || np > ru.rating_stage_a.ubound() || np > ru.rating_flow_a.ubound())
            q1d_setup_stop("the rating curve of the " + q1d_end_text(k, false) + " holds fewer points than its count " +
                           std::to_string(np) + ".");
        ratingcurves::RatingCurve& c = curves.curves(ic);
        ratingcurves::allocateratingcurve(c, np);
        for (int32_t p = 1; p <= np; ++p) {
            c.stage(p) = static_cast<double>(ru.rating_stage_a(p));
            c.flow(p) = static_cast<double>(ru.rating_flow_a(p));
        }
        rc_cells.push_back(ru.nc_ds);
        rc_curves.push_back(ic);
    }
    if (!rc_cells.empty()) hydraulicsetup::sethydraulicsextbdryratc(h, list_of(rc_cells), list_of(rc_curves));
    q1d_warn_undeclared_ends(job);
}

}  // namespace wep
