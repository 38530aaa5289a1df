// Shallow-water coefficient data of a 1D finite-volume region and its pre-coefficient step.
#include "solver/fv1d_coeff_sv.h"

#include <cmath>
#include <string>

#include "services/mod_writ.h"
#include "solver/fv1d_coeff_dw.h"

namespace wep::solvercoeffsv1d {

using hydraulicsetup::HydraulicSetup;
using solvercontrol::SolverControl;

void deallocatecoeffsvdata(SolverCoeffSV1D& d) {
    deallocate_all(d.cellwsel_avg, d.facevel_avg, d.faceflow_avg, d.faceeddy, d.facefriction, d.faceadvvel,
                   d.facelaplacian, d.faceadvmix, d.facebterm, d.faceheldflow, d.faceheldrate, d.faceheldws,
                   d.faceheldcell, d.facerelaxed, d.facelevellast, d.faceareaterm, d.facerateupwind, d.facearearate, d.facearealevel);
    facelaplace1d::deallocatefacelaplace(d.facelap);
    gridbathstate1d::deallocatebathstate(d.facestate);
    equivlength1d::deallocateequivlength(d.eqlength);
    ratingcurvestate::deallocateratcstate(d.ratcstate);
    advection1d::deallocateadvection(d.advect);
    facegradient1d::deallocatefacegrad(d.facegrad);
    geometry1d::cleargeometryviews(d);
}

void allocatecoeffsvdata(SolverCoeffSV1D& d, int32_t ncells, int32_t nfaces) {
    deallocatecoeffsvdata(d);
    d.cellwsel_avg.allocate(std::max(ncells, 0));
    // zero-filled: the mixing term reads facelaplacian also when a step skips its update, and a
    // held cell of zero is no face held
    allocate_all(std::max(nfaces, 0), d.facevel_avg, d.faceflow_avg, d.faceeddy, d.facefriction, d.faceadvvel,
                 d.facelaplacian, d.faceadvmix, d.facebterm, d.faceheldflow, d.faceheldrate, d.faceheldws,
                 d.faceheldcell, d.facerelaxed, d.facelevellast, d.faceareaterm, d.facerateupwind, d.facearearate, d.facearealevel);
}

void initcoeffsvdata(SolverCoeffSV1D& d, geometry1d::Geometry1D& geom) {
    const gridgeometry1d::GridGeometry1D& g = geom.gridgeom;
    allocatecoeffsvdata(d, g.ncells, g.nxsfaces);
    // the faces' Laplacians (three operators of the grid's faces) are built by the first step
    // that mixes (longitudinal mixing above 0): a run without mixing never reads them
    gridbathstate1d::initbathstatefaces(d.facestate, geom.bath, g.nxsfaces, false, true);
    equivlength1d::initequivlength(d.eqlength, g);
    ratingcurvestate::initratcstate(d.ratcstate, geom.ratcurves);
    advection1d::initadvectiongeom(d.advect, g);
    facegradient1d::initfacegrad(d.facegrad, g);
    geometry1d::bindgeometryviews(d, geom);
}

void reporttrackcuts(SolverCoeffSV1D& d) {
    if (d.trackcuts <= 0) return;
    mod_writ::line_a(1) = "Warning: " + std::to_string(d.trackcuts) +
                          " back-trackings of 1D face velocities were cut after " +
                          std::to_string(advection1d::max_crossings) + " cell crossings in this time step";
    mod_writ::mwr_l_all(1);
    d.trackcuts = 0;
}

void computeinivelsv(SolverCoeffSV1D&, const SolverControl& control, const Array1<double>& startvel,
                     Array1<double>& facevel) {
    if (control.init_type == init_kind::from_engine) return;
    const int32_t n = static_cast<int32_t>(facevel.size());
    for (int32_t f = 1; f <= n; ++f) facevel(f) = startvel(f);
}

namespace {
// computefacefrictionone, inlined into the loop over every face.
[[gnu::always_inline]] inline void face_friction(SolverCoeffSV1D& d, const Array1<double>& u, double dt, double g,
                                                 int32_t f, bool eddy) {
    const gridbathstate1d::GridBathState1D& s = d.facestate;
    const double ac = s.facearea_chan(f), al = s.facearea_left(f), ar = s.facearea_right(f);
    const double rc = s.facehydrad_chan(f), rl = s.facehydrad_left(f), rr = s.facehydrad_right(f);
    // the kept conveyances where the state keeps them (what the getters return then)
    const bool kept = s.keepconv;
    const double kc = kept ? s.conv_chan(f) : gridbathstate1d::getfacechanconveyancestate(s, f);
    const double kl = kept ? s.conv_left(f) : gridbathstate1d::getfacefloodlconveyancestate(s, f);
    const double kr = kept ? s.conv_right(f) : gridbathstate1d::getfacefloodrconveyancestate(s, f);
    const double k = kc + kl + kr, a = ac + al + ar;
    if (a < 1e-15 || !(k > 0.0)) {
        // dry, or wet without conveyance (no n): no friction factor, no eddy scale
        d.faceeddy(f) = 0.0;
        d.facefriction(f) = 0.0;
        return;
    }
    const double sl = a * std::fabs(u(f)) / k;
    const auto used = [](double rj, double kj) { return !(rj < 1e-10 || !(kj > 0.0)); };
    const auto part = [&](double aj, double rj, double kj) { return used(rj, kj) ? g * aj * sl / kj : 0.0; };
    d.facefriction(f) = k / (dt * (kc * part(ac, rc, kc) + kl * part(al, rl, kl) + kr * part(ar, rr, kr)) + k);
    if (!eddy) return;
    const auto scale = [&](double rj, double kj) { return used(rj, kj) ? rj * std::sqrt(rj * g) * sl : 0.0; };
    d.faceeddy(f) = (kc * scale(rc, kc) + kl * scale(rl, kl) + kr * scale(rr, kr)) / k;
}
}  // namespace

void computefacefrictionone(SolverCoeffSV1D& d, const Array1<double>& u, double dt, double g, int32_t f,
                            bool eddy) {
    face_friction(d, u, dt, g, f, eddy);
}

void computefacefrictionall(SolverCoeffSV1D& d, const Array1<double>& u, double dt, double g, bool eddy) {
    const int32_t n = static_cast<int32_t>(d.facefriction.size());
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= n; ++f) face_friction(d, u, dt, g, f, eddy);
}

namespace {
// Face f's advected velocity and mixing term and whether its tracking was cut.
struct AdvTerms {
    double vel, mix;
    int32_t cut;
};
// computefaceadvvarsone without its stores, inlined into the loop over every face.
[[gnu::always_inline]] inline AdvTerms face_advvars(const SolverCoeffSV1D& d, const HydraulicSetup& setup,
                                                    const SolverControl& control, double mix, int32_t f) {
    const gridgeometry1d::GridGeometry1D& g = d.geom->gridgeom;
    static thread_local advection1d::TrackResults r(track_slots);  // per thread, no allocation per face
    const int32_t bc = (*d.facebdrycell)(f);
    r.clear();
    int32_t cut = 0;
    if (bc >= 1 && setup.cell_type(bc) == hydraulicsetup::cell_closed) {
        r.wts(1) = 1.0;
        r.cells(1) = 0;
    } else {
        double t = control.dt;
        cut = advection1d::advfromface(d.advect, f, t, -(*d.advect.facevel)(f), r, 1.0);
    }
    double vel = 0.0, mixt = 0.0;
    for (int32_t i = 1; i <= track_slots && r.wts(i) > 0.0; ++i) {
        const int32_t c = r.cells(i);
        if (c == 0) continue;
        if (c < 0) {
            // a boundary entry: the velocity of its flow-and-velocity boundary
            vel += r.wts(i) * setup.flowvel_val(2, setup.cell_pos(-c));
            continue;
        }
        auto b = [&](int32_t m) { return r.bary(m, i); };
        vel += r.wts(i) * gridgeometry1d::baryinterpcell(g, c, b, setup.face_vel_start);
        if (mix > 0.0) mixt += r.wts(i) * mix * d.faceeddy(f) * gridgeometry1d::baryinterpcell(g, c, b, d.facelaplacian);
    }
    return {vel, mixt, cut};
}
void keep_advvars(SolverCoeffSV1D& d, int32_t f, const AdvTerms& t) {
    d.faceadvvel(f) = t.vel;
    d.faceadvmix(f) = t.mix;
}
}  // namespace

int32_t computefaceadvvarsone(SolverCoeffSV1D& d, const HydraulicSetup& setup, const SolverControl& control,
                              double mix, int32_t f) {
    const AdvTerms t = face_advvars(d, setup, control, mix, f);
    keep_advvars(d, f, t);
    return t.cut;
}

namespace {
// The advected terms of every face; bterm_only: each face's b-term formed from them as
// computefacebtermall forms it (the same sum) in the same pass, the terms themselves not kept
// (the b-term is all that the rows and the face flows read of them).
template <bool bterm_only>
void advvars_loop(SolverCoeffSV1D& d, const HydraulicSetup& setup, const SolverControl& control, double mix) {
    const int32_t n = d.geom->gridgeom.nxsfaces;
    const double dt = control.dt;
    int32_t cuts = 0;
#pragma omp parallel for schedule(static) reduction(+ : cuts)
    for (int32_t f = 1; f <= n; ++f) {
        const AdvTerms t = face_advvars(d, setup, control, mix, f);
        cuts += t.cut;
        if constexpr (bterm_only)
            d.facebterm(f) = mix > 0.0 ? t.vel + dt * t.mix : t.vel;
        else
            keep_advvars(d, f, t);
    }
    d.trackcuts += cuts;
}
}  // namespace

void computefaceadvvarsall(SolverCoeffSV1D& d, const HydraulicSetup& setup, const Array1<double>& u,
                           const Array1<double>& q, double dt, double mix) {
    advection1d::initadvectionvels(d.advect, d.eqlength.celllen, d.eqlength.junclen, u, q);
    SolverControl c;
    c.dt = dt;
    advvars_loop<false>(d, setup, c, mix);
}

void computefacebtermall(SolverCoeffSV1D& d, double dt, double mix) {
    d.facebterm = d.faceadvvel;
    if (mix > 0.0) {
        const int32_t n = static_cast<int32_t>(d.facebterm.size());
        for (int32_t f = 1; f <= n; ++f) d.facebterm(f) += dt * d.faceadvmix(f);
    }
}

void computefaceheldall(SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup,
                        const Array1<double>& wsface, const Array1<double>& ws0, const Array1<double>& ws) {
    const gridgeometry1d::GridGeometry1D& g = d.geom->gridgeom;
    const gridbathymetry1d::GridBathymetry1D& bath = d.geom->bath;
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const int32_t n = static_cast<int32_t>(d.faceheldcell.size());
    const double grav = control.gravity, ndg = control.neg_dt_gravity;
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= n; ++f) {
        d.faceheldcell(f) = 0;
        if ((*d.facebdrycell)(f) >= 1 || setup.face_type(f) != hydraulicsetup::face_none) continue;
        // no real fall on either side: never held (tested first: most faces, and every test
        // before the last that holds a face only skips it)
        if (!gridbathymetry1d::maypool(bath, f)) continue;
        const int32_t c1 = g.facecell_ds(f), c2 = g.facecell_us(f);
        const int32_t u = wsface(c1) < wsface(c2) ? c2 : c1;
        if (!(fs.facewsel(f) > bath.faceminelev(f))) continue;  // dry
        const double a = gridbathstate1d::getfaceareastate(fs, f);
        if (!(a > 1e-15)) continue;
        const std::array<double, 3> s0 = facegradient1d::rowprods(d.facegrad, ws0, f);
        const std::array<double, 3> s1 = facegradient1d::rowprods(d.facegrad, ws, f);
        const double grad = fs.facearea_chan(f) * 0.5 * (s0[0] + s1[0]) + fs.facearea_left(f) * 0.5 * (s0[1] + s1[1]) +
                            fs.facearea_right(f) * 0.5 * (s0[2] + s1[2]);
        const double dir = u == c2 ? 1.0 : -1.0;  // the face's flow sign from the upwind cell
        const double q = dir * d.facefriction(f) * (a * d.facebterm(f) + ndg * grad);
        // subcritical whatever the top width, which is at most the section's whole width
        const double wc = (*bath.facelength_chan)(f), wl = (*bath.facelength_left)(f), wr = (*bath.facelength_right)(f);
        if (!(q > 0.0) || q * q * (wc + wl + wr) <= grav * a * a * a) continue;
        // the upwind cell's own water stands over the face at a real fall below it: a drop into
        // a junction or the head of a steeper stretch (not a flat or adverse bed, a uniform
        // slope, or a level spread over a step below the face)
        if (!gridbathymetry1d::facelevel(bath, wsface, f).pooled) continue;
        const double t = gridbathface1d::bathfacetotals(bath.bathfaces(f), fs.facewsel(f), wc, wl, wr).top;
        if (!(t > 0.0)) continue;
        const double qc = a * std::sqrt(grav * a / t);
        if (!(q > qc)) continue;
        d.faceheldcell(f) = u;
        d.faceheldflow(f) = dir * qc;
        d.faceheldrate(f) = dir * 0.75 * std::sqrt(grav * a * t);
        d.faceheldws(f) = ws(u);
    }
}

namespace {
// Upwind depth under which a face's level is relaxed, in steps of the bed across the face: the
// level differs from the upwind level below two steps; the third takes in a cell the step's
// iterations raise into that range.
constexpr double relaxed_depth_steps = 3.0;
// A friction-slope end's face takes the area term while its cell's water covers less than half
// the cell's fall (at 0.44 of it a 0.01 bed at 250 ft spacing and 1-minute steps needs it; at
// 0.73, at 150 ft, the flows settle from the starting profile more slowly with it: 2.5 % off
// the steady flow after an hour against 1.3 % without).
constexpr double slope_end_share = 0.5;
// A cell standing within this many outer tolerances of its bottom holds a film the iterations
// leave at the tolerance's scale, not a wedge: its faces take no area term (with it, creeks
// drained below a lateral draw at 12 cfs made 0.3-0.6 % of their water at 2-minute steps).
constexpr double film_tolerances = 2.0;

// The cell whose level sets face f's depth: the upwind cell, the reach cell of a boundary face.
int32_t area_upwind(const SolverCoeffSV1D& d, const Array1<double>& ws, int32_t f) {
    const gridgeometry1d::GridGeometry1D& g = d.geom->gridgeom;
    const int32_t c1 = g.facecell_ds(f), c2 = g.facecell_us(f), r = (*d.facebdrycell)(f);
    if (r >= 1) return r == c1 ? c2 : c1;
    return ws(c1) < ws(c2) ? c2 : c1;
}

// The relaxed faces and the faces that take the area term, chosen for the step from its start
// levels ws0 (upwind cell as the face level takes it); film: the depth up to which a cell holds
// only a film.
void mark_relaxed_faces(SolverCoeffSV1D& d, const HydraulicSetup& setup, const Array1<double>& ws0, double film) {
    const gridgeometry1d::GridGeometry1D& g = d.geom->gridgeom;
    const gridbathymetry1d::GridBathymetry1D& bath = d.geom->bath;
    const int32_t n = static_cast<int32_t>(d.facerelaxed.size());
    int32_t count = 0, areas = 0;
    for (int32_t f = 1; f <= n; ++f) {
        d.facerelaxed(f) = 0;
        d.faceareaterm(f) = 0;
        d.facerateupwind(f) = 0;
        const int32_t c1 = g.facecell_ds(f), c2 = g.facecell_us(f);
        if (c1 < 1 || c2 < 1) continue;
        const int32_t u = area_upwind(d, ws0, f);
        const double depth = ws0(u) - bath.cellminelev(u);
        // the upwind reach cell's water a wedge at its lower end
        const int32_t r = (*d.facebdrycell)(f);
        const bool slope_end = r >= 1 && setup.cell_type(r) == hydraulicsetup::cell_fgrad;
        if (depth < (slope_end ? slope_end_share : 1.0) * gridbathymetry1d::cellbottomfall(bath, u) && depth > film) {
            d.faceareaterm(f) = 1;
            ++areas;
        }
        const double step = std::fabs(bath.faceminelevdiff(f));
        if ((*d.facebdrycell)(f) >= 1 || !(step > 0.0)) continue;
        if (gridbathymetry1d::cellbottomfall(bath, c1) < 0.0 || gridbathymetry1d::cellbottomfall(bath, c2) < 0.0) continue;
        if (!(depth < relaxed_depth_steps * step)) continue;
        d.facerelaxed(f) = 1;
        ++count;
    }
    d.numrelaxed = count;
    d.numareaterm = areas;
}
void keep_relaxed_levels(SolverCoeffSV1D& d) {
    const int32_t n = static_cast<int32_t>(d.facerelaxed.size());
    for (int32_t f = 1; f <= n; ++f)
        if (d.facerelaxed(f)) d.facelevellast(f) = d.facestate.facewsel(f);
}
// The area term of every face that takes it, at the levels ws the face state was set from (a work
// copy of them: each face's upwind level is moved a little and put back), for the rows made at
// the iterate.
void face_area_rates(SolverCoeffSV1D& d, Array1<double>& ws, const Array1<double>& iterate) {
    const gridbathymetry1d::GridBathymetry1D& bath = d.geom->bath;
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    constexpr double dz = 1e-3;  // ft
    const int32_t n = static_cast<int32_t>(d.facerelaxed.size());
    for (int32_t f = 1; f <= n; ++f) {
        d.facerateupwind(f) = 0;
        d.facearearate(f) = 0.0;
        if (!d.faceareaterm(f)) continue;
        const double a = gridbathstate1d::getfaceareastate(fs, f);
        if (!(a > 1e-15) || !(fs.facewsel(f) > bath.faceminelev(f))) continue;
        const double wc = (*bath.facelength_chan)(f), wl = (*bath.facelength_left)(f), wr = (*bath.facelength_right)(f);
        const double t = gridbathface1d::bathfacetotals(bath.bathfaces(f), fs.facewsel(f), wc, wl, wr).top;
        if (!(t > 0.0)) continue;
        const int32_t u = area_upwind(d, ws, f);
        const double w = ws(u);
        const double l0 = gridbathymetry1d::facewaterlevel(bath, ws, f);
        ws(u) = w + dz;
        const double l1 = gridbathymetry1d::facewaterlevel(bath, ws, f);
        ws(u) = w;
        const double rise = (l1 - l0) / dz;
        if (!(rise > 0.0)) continue;
        d.facerateupwind(f) = u;
        d.facearealevel(f) = iterate(u);
        // the face level follows the time-centred surface, half the iterate's change
        d.facearearate(f) = (d.facerelaxed(f) ? 0.25 : 0.5) * rise * t / a;
    }
}
void relax_face_levels(SolverCoeffSV1D& d) {
    const int32_t n = static_cast<int32_t>(d.facerelaxed.size());
    for (int32_t f = 1; f <= n; ++f)
        if (d.facerelaxed(f))
            gridbathstate1d::updatefacestateat(d.facestate, f, 0.5 * (d.facelevellast(f) + d.facestate.facewsel(f)));
}
}  // namespace

void precoeffsv(SolverCoeffSV1D& d, SolverControl& control, HydraulicSetup& setup, const Array1<double>& ws0,
                const Array1<double>& ws, const Array1<double>& v0, const Array1<double>& q1, const Array1<double>& v,
                const Array1<double>& q2, StructureFlowsHook structureflows, bool notfirst) {
    const double mix = control.long_mixing;
    auto boundaries = [&]() {
        equivlength1d::updateequivlength(d.eqlength, d.geom->gridgeom, d.facestate);
        solvercoeffdw1d::bcratingcurves1d(setup, d.ratcstate, d.facestate, *d.bdrycellface);
        if (structureflows) structureflows(control);
    };
    if (!notfirst) {
        gridbathstate1d::updatefacestate(d.facestate, ws0);
        mark_relaxed_faces(d, setup, ws0, film_tolerances * control.tol_outer);
        if (d.numareaterm > 0) {
            for (long i = 1; i <= ws0.size(); ++i) d.cellwsel_avg(i) = ws0(i);
            face_area_rates(d, d.cellwsel_avg, ws);
        }
        boundaries();
        computefacefrictionall(d, v0, control.dt, control.gravity, mix > 0.0);
        if (control.init_type != init_kind::repeat_step && mix > 0.0) {
            if (d.facelap.chan.ia.size() == 0) facelaplace1d::initfacelaplace(d.facelap, d.geom->gridgeom);
            facelaplace1d::computelaplacianaweightedall(d.facelap, d.facestate, d.facelaplacian, v0);
        }
        advection1d::initadvectionvels(d.advect, d.eqlength.celllen, d.eqlength.junclen, v0, q1);
    } else {
        const int32_t nc = static_cast<int32_t>(ws0.size());
#pragma omp parallel for schedule(static)
        for (int32_t i = 1; i <= nc; ++i) d.cellwsel_avg(i) = 0.5 * (ws0(i) + ws(i));
        const int32_t nf = static_cast<int32_t>(v0.size());
#pragma omp parallel for schedule(static)
        for (int32_t f = 1; f <= nf; ++f) {
            d.facevel_avg(f) = 0.5 * (v0(f) + v(f));
            d.faceflow_avg(f) = 0.5 * (q1(f) + q2(f));
        }
        if (d.numrelaxed > 0) keep_relaxed_levels(d);
        gridbathstate1d::updatefacestate(d.facestate, d.cellwsel_avg);
        if (d.numrelaxed > 0) relax_face_levels(d);
        if (d.numareaterm > 0) face_area_rates(d, d.cellwsel_avg, ws);
        boundaries();
        computefacefrictionall(d, d.facevel_avg, control.dt, control.gravity, mix > 0.0);
        advection1d::initadvectionvels(d.advect, d.eqlength.celllen, d.eqlength.junclen, d.facevel_avg,
                                       d.faceflow_avg);
    }
    advvars_loop<true>(d, setup, control, mix);
    computefaceheldall(d, control, setup, notfirst ? d.cellwsel_avg : ws0, ws0, ws);
}

}  // namespace wep::solvercoeffsv1d
