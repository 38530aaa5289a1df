// Shallow-water face velocities and flows after an outer iteration, boundary face flows, and
// the boundary flows of the cells after a step, of a 1D finite-volume region.
#include <array>
#include <cmath>

#include "solver/fv1d_bdry_flows.h"
#include "solver/fv1d_coeff_sv.h"

namespace wep::solvercoeffsv1d {

using gridgeometry1d::GridGeometry1D;
using hydraulicsetup::HydraulicSetup;
using solvercontrol::SolverControl;

void computefacevelsv(SolverCoeffSV1D& d, Array1<double>& facevel, Array1<double>& faceflow,
                      const SolverControl& control, const HydraulicSetup& setup, const Array1<double>& cellwsel) {
    const int32_t nc = static_cast<int32_t>(d.cellwsel_avg.size());
#pragma omp parallel for schedule(static)
    for (int32_t i = 1; i <= nc; ++i) d.cellwsel_avg(i) = 0.5 * (setup.wsel_start(i) + cellwsel(i));
    const int32_t n = static_cast<int32_t>(facevel.size());
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const double ndg = control.neg_dt_gravity;
#pragma omp parallel for schedule(static)
    for (int32_t f = 1; f <= n; ++f) {
        const std::array<double, 3> s = facegradient1d::rowprods(d.facegrad, d.cellwsel_avg, f);
        const double g = fs.facearea_chan(f) * s[0] + fs.facearea_left(f) * s[1] + fs.facearea_right(f) * s[2];
        const double a = gridbathstate1d::getfaceareastate(fs, f);
        // (a face taking the area term: the flow its row passed, moved with the area)
        const double bf = d.facefriction(f);
        faceflow(f) = d.faceheldcell(f) > 0
                          ? faceheldflowat(d, f, cellwsel)
                          : faceareaflowat(d, f, cellwsel, 0.0, bf * (a * d.facebterm(f) + ndg * g), momentum_area_growth(bf));
        // a face without flow area has no velocity (its flow stays as computed)
        facevel(f) = a < 1e-15 ? 0.0 : faceflow(f) / a;
    }
}

namespace {
struct FaceTerms {
    double o, c, m;
};
// Orientation, oriented total area C and the theta-weighted oriented gradient sum M at the
// boundary face f of cell j; M only when needed.
FaceTerms face_terms(const SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup,
                     const Array1<double>& h, int32_t j, int32_t f, bool with_m) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const double o = gridgeometry1d::getbdrycellorientation(d.geom->gridgeom, j);
    const double c = o * fs.facearea_chan(f) + o * fs.facearea_left(f) + o * fs.facearea_right(f);
    double m = 0.0;
    if (with_m) {
        const facegradient1d::FaceGradient1D& g = d.facegrad;
        const double mn = o * fs.facearea_chan(f) * facegradient1d::computefacegradchan(g, h, f) +
                          o * fs.facearea_left(f) * facegradient1d::computefacegradfloodl(g, h, f) +
                          o * fs.facearea_right(f) * facegradient1d::computefacegradfloodr(g, h, f);
        const double m0 = o * fs.facearea_chan(f) * facegradient1d::computefacegradchan(g, setup.wsel_start, f) +
                          o * fs.facearea_left(f) * facegradient1d::computefacegradfloodl(g, setup.wsel_start, f) +
                          o * fs.facearea_right(f) * facegradient1d::computefacegradfloodr(g, setup.wsel_start, f);
        m = control.theta * mn + control.one_minus_theta * m0;
    }
    return {o, c, m};
}

// The shallow-water flow rules of the computed boundary kinds at the cell surfaces h.
auto sv_rules(const SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup,
              const Array1<double>& h) {
    const double th = control.theta, omt = control.one_minus_theta, n = control.neg_dt_gravity;
    return boundaryflows1d::CellRules{
        [&, th, omt, n](int32_t j, int32_t, int32_t f) {
            const FaceTerms t = face_terms(d, control, setup, h, j, f, true);
            const double bf = d.facefriction(f);
            return faceareaflowat(d, f, h, t.c * omt * setup.face_vel_start(f),
                                  th * bf * (t.c * d.facebterm(f) + n * t.m), momentum_area_growth(bf));
        },
        [&, th, omt, n](int32_t j, int32_t k, int32_t f) {
            const double o = gridgeometry1d::getbdrycellorientation(d.geom->gridgeom, j);
            const double a = gridbathstate1d::getfaceareastate(d.facestate, f);
            const double bf = d.facefriction(f);
            if (!(d.facerateupwind(f) > 0))
                return o * a * (th * bf * (d.facebterm(f) + n * setup.grad_val(k)) + omt * setup.face_vel_start(f));
            return faceareaflowat(d, f, h, o * a * omt * setup.face_vel_start(f),
                                  o * a * th * bf * (d.facebterm(f) + n * setup.grad_val(k)), momentum_area_growth(bf));
        },
        [&](int32_t j, int32_t k, int32_t f) {
            // the conveyance of a wide section rising as its area to the 5/3
            return faceareaflowat(
                d, f, h, 0.0,
                boundaryflows1d::slopeflowcell(d.geom->gridgeom, d.facestate, *d.bdrycellface, j, setup.fgrad_val(k)),
                normal_depth_area_growth);
        },
        [&, th, omt, n](int32_t j, int32_t k, int32_t f) {
            const FaceTerms t0 = face_terms(d, control, setup, h, j, f, false);
            const double m = std::fabs(t0.c) > 1e-15 ? face_terms(d, control, setup, h, j, f, true).m : 0.0;
            return t0.c * omt * setup.face_vel_start(f) +
                   th * (t0.c * d.facebterm(f) + n * (t0.c * setup.igrad_val(k) + m));
        }};
}
}  // namespace

void overridefacebcflowsv(const SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup,
                          const Array1<double>& cellwsel, Array1<double>& faceflow) {
    boundaryflows1d::overridefaceflows(d.geom->gridgeom, *d.bdrycellface, setup, sv_rules(d, control, setup, cellwsel),
                                       setup.wsel_start, cellwsel, faceflow);
}

namespace {
// The velocity of a cross-section face whose flow a boundary has just prescribed follows that
// flow (Q/A, 0 without flow area), as at every other face: the velocity that the next face
// advects from an inflow face is then the inflow's own, not what the face's momentum terms
// gave before its flow was replaced (that left the reach's head a spurious entrance rise).
void boundary_face_velocities(const SolverCoeffSV1D& d, const HydraulicSetup& setup, Array1<double>& facevel,
                              const Array1<double>& faceflow) {
    const int32_t n = static_cast<int32_t>(facevel.size());
    const auto set = [&](int32_t f) {
        if (f < 1 || f > n) return;  // sides have no velocity
        const double a = gridbathstate1d::getfaceareastate(d.facestate, f);
        facevel(f) = a < 1e-15 ? 0.0 : faceflow(f) / a;
    };
    const Array1<int32_t>& bf = *d.bdrycellface;
    for (long c = 1; c <= bf.size(); ++c)
        if (bf(c) > 0) set(bf(c));
    for (const Array1<int32_t>* faces : {&setup.flow_faces, &setup.ratc_faces, &setup.fmrc_faces, &setup.inln_faces,
                                         &setup.pump_faces, &setup.latr_faces})
        for (long k = 1; k <= faces->size(); ++k) set((*faces)(k));
}
}  // namespace

void postcoeffsv(SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup, Array1<double>& facevel,
                 Array1<double>& faceflow, const Array1<double>& cellwsel) {
    computefacevelsv(d, facevel, faceflow, control, setup, cellwsel);
    overridefacebcflowsv(d, control, setup, cellwsel, faceflow);
    boundary_face_velocities(d, setup, facevel, faceflow);
    hydraulicsetup::overridehydraulicsfacebdryvelfromflowvel(setup, facevel);
}

void postprocessbcflowsv(const SolverCoeffSV1D& d, const SolverControl& control, const HydraulicSetup& setup,
                         const Array1<double>& cellwsel, Array1<double>& out) {
    boundaryflows1d::cellflows(*d.bdrycellface, setup, sv_rules(d, control, setup, cellwsel), out);
}

double postprocessthetaflowsvintface(const SolverCoeffSV1D& d, const SolverControl& control,
                                     const HydraulicSetup& setup, const Array1<double>& cellwsel, int32_t f) {
    const gridbathstate1d::GridBathState1D& fs = d.facestate;
    const facegradient1d::FaceGradient1D& g = d.facegrad;
    auto sum = [&](const Array1<double>& h) {
        return fs.facearea_chan(f) * facegradient1d::computefacegradchan(g, h, f) +
               fs.facearea_left(f) * facegradient1d::computefacegradfloodl(g, h, f) +
               fs.facearea_right(f) * facegradient1d::computefacegradfloodr(g, h, f);
    };
    const double a = gridbathstate1d::getfaceareastate(fs, f);
    const double th = control.theta, omt = control.one_minus_theta;
    return a * omt * setup.face_vel_start(f) +
           th * d.facefriction(f) *
               (a * d.facebterm(f) + control.neg_dt_gravity * (th * sum(cellwsel) + omt * sum(setup.wsel_start)));
}

}  // namespace wep::solvercoeffsv1d
