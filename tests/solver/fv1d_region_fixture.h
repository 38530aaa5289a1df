// Test-side set-up of a 1D finite-volume region on a network of the grid builder: rectangular
// channels of one width (no overbanks), each reach on its own uniform bed slope, a Manning n,
// cell volume tables of prisms and face tables of the rectangle at even depth steps.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "solver/fv1d_builder.h"
#include "solver/fv1d_region.h"

namespace wep::test {

struct fv1d_channel {
    double width = 20.0;             // channel width (ft)
    double n = 0.03;                 // Manning n
    std::vector<double> z_up;        // per reach: invert at its first cross section (ft)
    std::vector<double> slope;       // per reach: bed slope (ft/ft, positive falling downstream)
    double depth_max = 30.0;         // depth of the tables (ft)
    double depth_step = 0.05;        // depth between face table points (ft)
};

inline constexpr double fv1d_n_factor = 0.6729843777970063;  // 3.28084^(-1/3): n in the solver's units

// Fills r.geometry from the network and the channel description; returns the face inverts.
inline std::vector<double> fill_region_geometry(solverregion1d::SolverRegion1D& r, fv1d_network& net,
                                                const fv1d_channel& ch) {
    geometry1d::Geometry1D& geo = r.geometry;
    for (fv1d_reach& rc : net.reaches) {
        rc.width_chan = ch.width;
        rc.width_left = rc.width_right = 0.0;
        rc.overbank_ratio = 0.0;
    }
    build(geo.gridgeom, net);
    gridgeometry1d::GridGeometry1D& g = geo.gridgeom;
    bdrygeometry1d::initbdrygeometry(geo.bdrygeom, g);
    gridbathymetry1d::allocatebathymetry(geo.bath, g, g.nxsfaces);
    gridbathymetry1d::bindviews(geo.bath, g, geo.bdrygeom);
    std::vector<double> zf(g.nxsfaces + 1, 0.0);
    for (size_t k = 0; k < net.reaches.size(); ++k) {
        double x = 0.0;
        const fv1d_reach& rc = net.reaches[k];
        for (int f = net.first_xs[k]; f <= net.last_xs[k]; ++f) {
            zf[f] = ch.z_up[k] - ch.slope[k] * x;
            if (f - net.first_xs[k] < static_cast<int>(rc.cell_length.size())) x += rc.cell_length[f - net.first_xs[k]];
        }
    }
    const int npts = static_cast<int>(std::lround(ch.depth_max / ch.depth_step)) + 1;
    for (int f = 1; f <= g.nxsfaces; ++f) {
        gridbathface1d::GridBathFace1D& t = geo.bath.bathfaces(f);
        gridbathface1d::allocatebathface(t, npts);
        for (int k = 1; k <= npts; ++k) {
            const double d = ch.depth_step * (k - 1);
            t.elev(k) = zf[f] + d;
            t.area_chan(k) = ch.width * d;
            t.hydrad_chan(k) = ch.width * d / (ch.width + 2.0 * d);
            t.mann_chan(k) = ch.n * fv1d_n_factor;
            t.area_left(k) = t.hydrad_left(k) = t.mann_left(k) = 0.0;
            t.area_right(k) = t.hydrad_right(k) = t.mann_right(k) = 0.0;
        }
        geo.bath.faceminelev(f) = zf[f];
    }
    // cell bottoms: a reach cell at the mean of its faces, a junction at its lowest branch
    // face, an end cell at its face
    for (int c = 1; c <= g.ncells; ++c) {
        const int t = g.celltype(c);
        double zb = 0.0, plan = 0.0;
        if (t == -4) {
            zb = 0.5 * (zf[g.cellface_ds(c)] + zf[g.cellface_us(c)]);
            plan = g.cellarea(c);
        } else if (t > 0) {
            const auto& j = g.junctions(t);
            zb = 1e30;
            for (int b = 1; b <= j.nbranches; ++b) {
                zb = std::min(zb, zf[j.branchface(b)]);
                plan += ch.width * j.branchlength_chan(b);
            }
            g.cellarea(c) = plan;
        } else {
            zb = zf[g.cellface_ds(c) > 0 ? g.cellface_ds(c) : g.cellface_us(c)];
        }
        geo.bath.cellminelev(c) = zb;
        if (plan > 0.0) {
            gridbathcell1d::GridBathCell1D& cell = geo.bath.bathcells(c);
            gridbathcell1d::allocatebathcell(cell, 2);
            cell.elev(1) = zb;
            cell.elev(2) = zb + ch.depth_max;
            cell.surfarea(1) = cell.surfarea(2) = plan;
            cell.volume(1) = 0.0;
            cell.volume(2) = plan * ch.depth_max;
        }
    }
    for (int f = 1; f <= g.nxsfaces; ++f)
        geo.bath.faceminelevdiff(f) = geo.bath.cellminelev(g.facecell_us(f)) - geo.bath.cellminelev(g.facecell_ds(f));
    return zf;
}

// A region of the diffusion-wave set (or solver_type 2: shallow water), one thread, fully
// implicit, tight tolerances.
inline std::unique_ptr<solverregion1d::SolverRegion1D> make_dw_region(fv1d_network& net, const fv1d_channel& ch,
                                                                     double dt, std::vector<double>* zf = nullptr,
                                                                     int solver_type = 1) {
    auto r = std::make_unique<solverregion1d::SolverRegion1D>();
    std::vector<double> z = fill_region_geometry(*r, net, ch);
    if (zf) *zf = z;
    solvercontrol::SolverControl& c = r->control;
    c.solver_type = solver_type;
    c.init_type = 1;
    c.theta = 1.0;
    c.tol_inner = 1e-9;
    c.tol_outer = 1e-9;
    c.max_iter = 20;
    c.check_outer_conv = true;
    c.num_threads = 1;
    c.dt = dt;
    solverregion1d::initregionsolver(*r);
    if (solver_type == 2) r->hydraulics.face_vel_start.fill(0.0);
    return r;
}

// The same region with the shallow-water equations; start velocities 0.
inline std::unique_ptr<solverregion1d::SolverRegion1D> make_sw_region(fv1d_network& net, const fv1d_channel& ch,
                                                                     double dt, std::vector<double>* zf = nullptr) {
    return make_dw_region(net, ch, dt, zf, 2);
}

}  // namespace wep::test
