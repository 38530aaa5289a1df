// The grid of the finite-volume 1D network, laid out from the network topology at job start
// (the grid steps of jobinit_q1d), and the side count.
//
// Cells, in four blocks: junction cells 1..J (cell type = junction number), storage-area
// cells J+1..J+Ns (-1, storage areas that are not 2D flow areas, in storage-area order), reach
// cells (-4, reach by reach, downstream along each, one between each two consecutive cross
// sections; a structure node between two cross sections lies inside the cell that spans it),
// reach-end cells last (-3 upstream end, -2 downstream end of an external boundary; reach 1
// upstream, reach 1 downstream, reach 2 upstream, ...). Face f is the cross section of index f;
// a positive face flow leaves its upstream cell. Sides (faces F+1 .. F+S) are numbered by the
// structure connections.
//
// Reach lengths, face widths and branch lengths in ft; branch angles in degrees.
#include "coupling/q1d_jobinit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/state_reset.h"
#include "core/text.h"
#include "services/mod_writ.h"
#include "state/fv_settings.h"
#include "state/lateral_structure.h"
#include "state/mod_data.h"
#include "state/node.h"
#include "state/pump_storage.h"
#include "state/reach_records.h"
#include "state/shared_blocks.h"
#include "state/topology.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"
#include "structures/lateral_unsteady.h"

namespace wep {

namespace mod_q1d {
Array1<int32_t> face_pt_a;
Array1<int32_t> bdry_a;
}  // namespace mod_q1d

WEP_KEEP_INITIAL(mod_q1d::face_pt_a, mod_q1d::bdry_a);

namespace {

using gridgeometry1d::GridGeometry1D;

constexpr int32_t q1d_branch_max = 8;  // branches a junction record of the grid holds

std::string q1d_reach_text(int32_t r) {
    const reach& rc = mod_data::reach(r);
    return "River " + rtrim(rc.river_name) + ", Reach " + rtrim(rc.reach_name);
}

[[noreturn]] void q1d_grid_stop(const std::string& fault) {
    mod_writ::error_stop({"Finite-volume 1D network: " + fault, "The computation cannot continue."});
}

bool q1d_is_xs_node(int32_t n) {
    return n >= 1 && n <= mod_data::node_a.ubound() && mod_data::node_a(n).node_type == node_kind::cross_section;
}

// The face (cross-section index) of cross-section node n, checked against the face count.
int32_t q1d_face_of(int32_t n, int32_t nfaces) {
    const int32_t f = n >= 1 && n <= mod_ibc::node2ics.ubound() ? mod_ibc::node2ics(n) : 0;
    return f >= 1 && f <= nfaces ? f : 0;
}

// The network as the grid reads it, checked before anything is sized by it: every reach runs
// from a cross section down to a later one over consecutive faces, each end is an external
// boundary or at a junction of the network, and every junction's branches are cross sections
// of the network and fit the junction record.
void q1d_check_network(const job_c& job, int32_t nfaces) {
    const int32_t nr = job.num_reach, nj = job.num_junction;
    if (nr > mod_data::reach.ubound() || nr > mod_un_data::reach_un_a.ubound() || nj > mod_data::junction.ubound() ||
        job.num_store > mod_data::store_a.ubound() || nfaces > mod_ibc::ics2node.ubound())
        q1d_grid_stop("the network records hold fewer reaches, junctions, storage areas or cross sections than the "
                      "run counts.");
    for (int32_t r = 1; r <= nr; ++r) {
        const reach& rc = mod_data::reach(r);
        const int32_t a = rc.node_first, b = rc.node_last;
        if (!q1d_is_xs_node(a) || !q1d_is_xs_node(b) || b <= a || q1d_face_of(a, nfaces) == 0)
            q1d_grid_stop(q1d_reach_text(r) + " does not run from a cross section down to a later cross section.");
        int32_t f = q1d_face_of(a, nfaces);
        for (int32_t n = a + 1; n <= b; ++n) {
            if (!q1d_is_xs_node(n)) continue;
            if (q1d_face_of(n, nfaces) != f + 1)
                q1d_grid_stop("the cross sections of " + q1d_reach_text(r) + " are not numbered one after another.");
            ++f;
        }
        for (const bool is_us : {true, false}) {
            const bool is_ext = is_us ? rc.is_ext_us : rc.is_ext_ds;
            const bool is_jct = is_us ? rc.is_jct_us : rc.is_jct_ds;
            const int32_t jct = is_us ? rc.jct_us : rc.jct_ds;
            const std::string end = std::string(is_us ? "upstream" : "downstream") + " end of " + q1d_reach_text(r);
            if (is_ext) continue;
            if (is_jct) {
                if (jct < 1 || jct > nj)
                    q1d_grid_stop("the " + end + " names junction " + std::to_string(jct) +
                                  ", which the network does not have.");
                continue;
            }
            const bool is_store = is_us ? rc.is_store_us : rc.is_store_ds;
            const int32_t s = is_us ? rc.store_us : rc.store_ds;
            if (is_store && s >= 1 && s <= job.num_store)
                q1d_grid_stop("the " + end + " is joined to storage area " + rtrim(mod_data::store_a(s).name) +
                              "; a reach end joined to a storage area is not part of the finite-volume network.");
            q1d_grid_stop("the " + end + " is neither an external boundary nor at a junction; such an end is not part "
                          "of the finite-volume network.");
        }
    }
    for (int32_t j = 1; j <= nj; ++j) {
        const junction& jn = mod_data::junction(j);
        if (jn.num_us < 1 || jn.num_ds < 1 || jn.num_us > junction_reach_max || jn.num_ds > junction_reach_max)
            q1d_grid_stop("junction " + std::to_string(j) + " has " + std::to_string(jn.num_us) + " upstream and " +
                          std::to_string(jn.num_ds) + " downstream reaches.");
        if (jn.num_us + jn.num_ds > q1d_branch_max)
            q1d_grid_stop("junction " + std::to_string(j) + " joins " + std::to_string(jn.num_us + jn.num_ds) +
                          " reaches; a junction of the finite-volume network joins at most " +
                          std::to_string(q1d_branch_max) + ".");
        for (int32_t k = 1; k <= jn.num_us + jn.num_ds; ++k) {
            const int32_t n = k <= jn.num_us ? jn.node_us(k) : jn.node_ds(k - jn.num_us);
            if (!q1d_is_xs_node(n) || q1d_face_of(n, nfaces) == 0)
                q1d_grid_stop("junction " + std::to_string(j) + " names node " + std::to_string(n) +
                              " as a branch, which is no cross section of the network.");
        }
    }
}

// Storage-area cells and the two maps between storage areas and their cells.
void q1d_storage_cells(const job_c& job) {
    const int32_t nj = job.num_junction, nsa = std::max(job.num_store, 0);
    int32_t ns = 0;
    for (int32_t s = 1; s <= nsa; ++s)
        if (!mod_data::store_a(s).is_q2d) ++ns;
    mod_q1d::num_store = ns;
    mod_q1d::nsa2ncsa.allocate(nsa);
    mod_q1d::nsa2ncsa.fill(0);
    mod_q1d::ncsa2nsa.allocate(nj + ns);
    mod_q1d::ncsa2nsa.fill(0);
    int32_t cell = nj;
    for (int32_t s = 1; s <= nsa; ++s) {
        if (mod_data::store_a(s).is_q2d) continue;
        ++cell;
        mod_q1d::nsa2ncsa(s) = cell;
        mod_q1d::ncsa2nsa(cell) = s;
    }
}

// Reach-end cells from the last cell down, reach R first, its downstream end before its
// upstream end; the ends of every reach into nc_us / nc_ds. Returns the first end cell.
int32_t q1d_end_cells(const job_c& job, GridGeometry1D& g) {
    int32_t i = g.ncells;
    // One end: an external end takes the next cell down with its cell type, a junction end
    // names its junction, another end none.
    const auto end = [&](bool is_ext, int32_t cell_type, bool is_jct, int32_t jct, int32_t& nc) {
        if (is_ext) {
            nc = i;
            g.celltype(i) = cell_type;
            --i;
        } else {
            nc = is_jct ? jct : 0;
        }
    };
    for (int32_t r = job.num_reach; r >= 1; --r) {
        const reach& rc = mod_data::reach(r);
        reach_un& ru = mod_un_data::reach_un_a(r);
        end(rc.is_ext_ds, -2, rc.is_jct_ds, rc.jct_ds, ru.nc_ds);
        end(rc.is_ext_us, -3, rc.is_jct_us, rc.jct_us, ru.nc_us);
    }
    return i + 1;
}

// Reach cells and cross-section faces, walking every reach downstream; the face widths from
// the bank stations of each cross section.
void q1d_reach_cells(const job_c& job, GridGeometry1D& g) {
    auto xs = std::make_unique<xs_i>();
    int32_t m = job.num_junction + mod_q1d::num_store;
    for (int32_t r = 1; r <= job.num_reach; ++r) {
        const reach& rc = mod_data::reach(r);
        const reach_un& ru = mod_un_data::reach_un_a(r);
        const int32_t a = rc.node_first, b = rc.node_last, u = ru.nc_us, d = ru.nc_ds;
        for (int32_t n = a; n <= b; ++n) {
            const node& nd = mod_data::node_a(n);
            if (nd.node_type != node_kind::cross_section) continue;
            const int32_t f = mod_ibc::node2ics(n);
            if (n == a || n < b) {
                if (n == a) {
                    if (u != 0) {
                        g.cellface_ds(u) = f;
                        g.cellface_us(u) = 0;
                    }
                    g.facecell_us(f) = u;
                } else {
                    g.facecell_us(f) = g.facecell_ds(f - 1);
                    g.cellface_ds(m) = f;
                }
                ++m;
                g.facecell_ds(f) = m;
                g.cellface_us(m) = f;
                g.celltype(m) = -4;
                g.celllength_left(m) = nd.len_lob;
                g.celllength_chan(m) = nd.len_ch;
                g.celllength_right(m) = nd.len_rob;
            } else {
                g.cellface_ds(m) = f;
                if (d != 0) {
                    g.cellface_us(d) = f;
                    g.cellface_ds(d) = 0;
                }
                g.facecell_us(f) = g.facecell_ds(f - 1);
                g.facecell_ds(f) = d;
            }
            md_xs_i(n, *xs);
            const float first = xs->se.num >= 1 ? xs->se.sta(1) : 0.0f;
            const float last = xs->se.num >= 1 ? xs->se.sta(xs->se.num) : 0.0f;
            g.facelength_left(f) = xs->chst_l - first;
            g.facelength_chan(f) = xs->chst_r - xs->chst_l;
            g.facelength_right(f) = last - xs->chst_r;
        }
    }
}

// Plan areas of the reach cells from the mean widths of their two faces (single precision);
// reach-end cells have none. Junction and storage-area cells take theirs from their tables.
void q1d_surface_areas(GridGeometry1D& g) {
    for (int32_t i = 1; i <= g.ncells; ++i) {
        const int32_t t = g.celltype(i);
        if (t == -2 || t == -3) g.cellarea(i) = 0.0;
        if (t != -4) continue;
        const int32_t fu = g.cellface_us(i), fd = g.cellface_ds(i);
        const auto w = [](double x) { return static_cast<float>(x); };
        const float area_l = w(g.celllength_left(i)) * 0.5f * (w(g.facelength_left(fu)) + w(g.facelength_left(fd)));
        const float area_m = w(g.celllength_chan(i)) * 0.5f * (w(g.facelength_chan(fu)) + w(g.facelength_chan(fd)));
        const float area_r = w(g.celllength_right(i)) * 0.5f * (w(g.facelength_right(fu)) + w(g.facelength_right(fd)));
        g.cellarea(i) = area_l + area_m + area_r;
    }
}

// The branches of every junction: faces, orientations, normals (unit directions from the
// junction towards each branch) and branch lengths. Several upstream reaches: each at its
// angle, the downstream branch straight down; several downstream reaches: each at its angle
// below, the upstream branch straight up; the shortest branch is halved and gives the length
// of the single branch. One reach in and one out: both straight, the junction's length split
// as for several upstream reaches at angle 0.
void q1d_junction_branches(const job_c& job, GridGeometry1D& g) {
    constexpr float deg = 0.01745329f;
    for (int32_t j = 1; j <= job.num_junction; ++j) {
        const junction& jn = mod_data::junction(j);
        const int32_t nu = jn.num_us, nd = jn.num_ds;
        gridjunctiondata1d::GridJunctionData1D& b = g.junctions(j);
        gridjunctiondata1d::allocatejunctiondata(b, nu + nd);
        for (int32_t k = 1; k <= nu + nd; ++k) {
            const bool is_up = k <= nu;
            b.branchface(k) = mod_ibc::node2ics(is_up ? jn.node_us(k) : jn.node_ds(k - nu));
            b.branchorien(k) = is_up ? -1 : 1;
            b.branchnormal_x(k) = b.branchnormal_y(k) = 0.0;
            b.branchlength_chan(k) = 0.0;
        }
        float length_min = undefined;
        if (jn.is_multi_us) {
            for (int32_t k = 1; k <= nu; ++k) {
                const float a = jn.branch_angle(k) * deg;
                b.branchnormal_x(k) = std::sin(a);
                b.branchnormal_y(k) = std::cos(a);
                length_min = std::min(length_min, jn.us_length(k));
            }
            b.branchnormal_x(nu + 1) = 0.0;
            b.branchnormal_y(nu + 1) = -1.0;
        }
        if (jn.is_multi_ds) {
            for (int32_t k = 1; k <= nd; ++k) {
                const float a = jn.branch_angle(k) * deg;
                b.branchnormal_x(nu + k) = -std::sin(a);
                b.branchnormal_y(nu + k) = -std::cos(a);
                length_min = std::min(length_min, jn.ds_length(k));
            }
            b.branchnormal_x(1) = 0.0;
            b.branchnormal_y(1) = 1.0;
        }
        if (!jn.is_multi_us && !jn.is_multi_ds) {
            // one reach in, one out: the upstream branch straight up, the downstream one down;
            // the reader keeps the length of a single branch in len_a only
            b.branchnormal_x(1) = 0.0;
            b.branchnormal_y(1) = 1.0;
            b.branchnormal_x(nu + 1) = 0.0;
            b.branchnormal_y(nu + 1) = -1.0;
            length_min = jn.len_a(1);
        }
        length_min = length_min * 0.5f;
        if (jn.is_multi_us) {
            for (int32_t k = 1; k <= nu; ++k) b.branchlength_chan(k) = jn.us_length(k) - length_min;
            b.branchlength_chan(nu + 1) = length_min;
        }
        if (jn.is_multi_ds) {
            for (int32_t k = 1; k <= nd; ++k) b.branchlength_chan(nu + k) = jn.ds_length(k) - length_min;
            b.branchlength_chan(1) = length_min;
        }
        if (!jn.is_multi_us && !jn.is_multi_ds) {
            b.branchlength_chan(1) = jn.len_a(1) - length_min;
            b.branchlength_chan(nu + 1) = length_min;
        }
        for (int32_t k = 1; k <= nu + nd; ++k)
            b.branchlength_left(k) = b.branchlength_right(k) = b.branchlength_chan(k);
    }
    for (int32_t i = 1; i <= g.ncells; ++i) struccelldata::allocatecellsdata(g.cellsides(i), 0);
}

// Solver settings of the region: threads (0 or less: the maximum, halved when even), the
// iteration limit and both tolerances from the run's iteration control.
void q1d_solver_settings(solverregion1d::SolverRegion1D& r) {
    solvercontrol::SolverControl& c = r.control;
    solvercontrol::initsolvercontrolnumthreads(c, mod_q1d::q1d_nthreads);
    solvercontrol::initsolvercontrolmaxiter(c, c_iter.iter_max);
    const double tol = static_cast<double>(c_iter.tol_ws);
    solvercontrol::initsolvercontroltolin(c, tol);
    solvercontrol::initsolvercontroltol(c, tol);
    mod_q1d::q1d_tol = tol;
}

}  // namespace

int32_t jobinit_q1d_f_num(const job_c& job) {
    int32_t s = mod_pump::num_pump;
    // a structure's pieces are the intervals of its merged stationing, as its set-up left it
    // (a structure without a set-up along a reach has none)
    const int32_t nlw = std::min<int32_t>({job.num_l_weir, static_cast<int32_t>(mod_data::l_weir_i_a.ubound()),
                                           static_cast<int32_t>(mod_lw_un::rec_a.size())});
    for (int32_t k = 1; k <= nlw; ++k) {
        if (!mod_data::l_weir_i_a(k).is_hw_river) continue;
        const lw_un_rec& su = mod_lw_un::rec_a[static_cast<std::size_t>(k - 1)];
        if (!su.is_set_up || su.hw != lw_un_side::reach) continue;
        s += std::max(static_cast<int32_t>(su.su.sta_new.size()) - 1, 0);
    }
    return s;
}

void jobinit_q1d_grid(const job_c& job, solverregion1d::SolverRegion1D& r) {
    GridGeometry1D& g = r.geometry.gridgeom;
    const int32_t nj = std::max(job.num_junction, 0), nfaces = mod_ibc::num_of_ics;
    q1d_solver_settings(r);
    q1d_check_network(job, nfaces);

    // cells of storage areas, then the count of all cells
    q1d_storage_cells(job);
    int32_t n = nj + mod_q1d::num_store;
    for (int32_t k = 1; k <= job.num_reach; ++k) {
        const reach& rc = mod_data::reach(k);
        n += rc.is_ext_us ? 1 : 0;
        n += rc.is_ext_ds ? 1 : 0;
        for (int32_t m = rc.node_first; m < rc.node_last; ++m)
            if (mod_data::node_a(m).node_type == node_kind::cross_section) ++n;
    }
    mod_q1d::num_of_q1d_cells = n;
    mod_q1d::pt_first_q1d_sa_cell = mod_q1d::num_store > 0 ? nj + 1 : 0;
    mod_q1d::pt_first_q1d_linear_cell = nj + mod_q1d::num_store + 1;
    const int32_t nsides = jobinit_q1d_f_num(job);
    mod_q1d::face_pt_a.allocate(nsides);
    mod_q1d::face_pt_a.fill(0);
    mod_q1d::bdry_a.allocate(nsides);
    mod_q1d::bdry_a.fill(0);

    gridgeometry1d::allocategridgeometry(g, n, nfaces, nsides, nj);
    for (int32_t i = 1; i <= n; ++i) {
        g.celltype(i) = 0;
        g.cellface_ds(i) = g.cellface_us(i) = 0;
        g.celllength_chan(i) = g.celllength_left(i) = g.celllength_right(i) = 0.0;
        g.cellarea(i) = 0.0;
    }
    g.facecell_ds.fill(0);
    g.facecell_us.fill(0);
    g.facelength_chan.fill(0.0);
    g.facelength_left.fill(0.0);
    g.facelength_right.fill(0.0);

    // one rating curve per reach whose downstream end has one (filled with the boundaries)
    int32_t ncurves = 0;
    for (int32_t k = 1; k <= job.num_reach; ++k)
        if (mod_un_data::reach_un_a(k).is_ds_rating) ++ncurves;
    ratingcurves::allocateratingcurves(r.geometry.ratcurves, ncurves);

    mod_q1d::pt_first_q1d_bdry_cell = q1d_end_cells(job, g);
    for (int32_t j = 1; j <= nj; ++j) g.celltype(j) = j;
    for (int32_t i = nj + 1; i <= nj + mod_q1d::num_store; ++i) g.celltype(i) = -1;
    q1d_reach_cells(job, g);
    q1d_surface_areas(g);
    q1d_junction_branches(job, g);
    bdrygeometry1d::initbdrygeometry(r.geometry.bdrygeom, g);
}

}  // namespace wep
