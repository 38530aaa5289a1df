// Solver regions of the 2D areas; see q2d_region.h.
#include "solver/q2d_region.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "solver/mesh_errors.h"

namespace wep {

namespace solverregion2d {

namespace {

// the settings' count, or above one thread the size the region's team rule gives
void apply_threads(SolverRegion2D& r) {
    const int32_t n = r.control.num_threads;
    r.team.configure(n);
    setparallel(r, n > 1 ? r.team.size() : n);
}

}  // namespace

void setparallel(const SolverRegion2D&, int32_t n) {
    if (n > 0) omp_set_num_threads(n);
}

// One step on the size the team rule gives it, timed for the rule (the values do not depend
// on the size). The rule is given the step's time per solve (its Newton solves and one for
// the rest of the step): a step of three solves on eight threads is not slower than one of
// a single solve on seven, and a probe of two steps is measured against a reference of four
// whose solve counts differ.
void solveregion(SolverRegion2D& r) {
    r.team.configure(r.control.num_threads);
    r.team.start();
    apply_threads(r);
    const auto t0 = std::chrono::steady_clock::now();
    solverengine::solvetimestep(r.engine, r.control, r.setup, r.convergence, r.compute1d);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.team.finish(seconds / (1 + std::max<int32_t>(r.convergence.num_iter, 0)));
}

void presolveregion(SolverRegion2D& r) {
    apply_threads(r);
    solverengine::presolvetimestep(r.engine, r.control, r.setup);
}

void getinivelregion(SolverRegion2D& r) {
    apply_threads(r);
    solverengine::computeinivelocities(r.engine, r.control, r.setup);
}

void postprocessregionvelocities(SolverRegion2D& r) {
    apply_threads(r);
    solverengine::postprocessvelocities(r.engine, r.control, r.setup);
}

void postprocessregionbcvol(SolverRegion2D& r, Array1<double>& volumes) {
    apply_threads(r);
    solverengine::postprocessbcvol(r.engine, r.control, r.setup, volumes);
}

void postprocessregionbcflow(SolverRegion2D& r, Array1<double>& flows) {
    apply_threads(r);
    solverengine::postprocessbcflow(r.engine, r.control, r.setup, flows);
}

double getregionvolume(SolverRegion2D& r) {
    apply_threads(r);
    return solverengine::getvolume(r.engine);
}

void initregionsolver(SolverRegion2D& r) {
    apply_threads(r);
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    const int32_t type = r.control.solver_type;
    if (type == 1 || type == 2)
        hydraulicsetup::inithydraulicsetup(r.setup, &r.geometry.bdry.isbdrycell, g.ncells, g.nfaces, 0, type == 2,
                                           true);
    solverengine::initsolverengine(r.engine, r.geometry, type, r.control.num_threads);
    // Large Newton systems are solved iteratively, to a residual measured as the Newton
    // residual is (per unit wet plan area, against the inner tolerance, the equation set's share of it).
    const double share = type == 1 ? matrixsolver::iterative_share_diffusion_wave : matrixsolver::iterative_share;
    matrixsolver::setresidualscale(r.engine.solver_full, {&r.control.tol_inner, &r.engine.bath_state.cellarea,
                                                          &g.cellinvarea, nullptr, share});
    matrixsolver::setresidualscale(r.engine.solver_partial, {&r.control.tol_inner, &r.engine.bath_state.cellarea,
                                                             &g.cellinvarea, &r.engine.partial_span.cells, share});
}

void rescalesolvergeometry(SolverRegion2D& r, double f) { geometry2d::rescalegeometry2d(r.geometry, f); }

void deallocatesolverregion(SolverRegion2D& r, bool release) {
    geometry2d::deallocategeometry2d(r.geometry);
    hydraulicsetup::deallocatehydraulicsetup(r.setup);
    solverengine::deallocatesolverengine(r.engine, release);
}

void allocatesolverregion(SolverRegion2D& r) { deallocatesolverregion(r, false); }

void readregiongeometry(SolverRegion2D& r, hid_t group, hid_t bcgroup, std::string_view name) {
    deallocatesolverregion(r, false);
    geometry2d::readgeometry2d(r.geometry, group, bcgroup, name);
}

}  // namespace solverregion2d

namespace solvermultiple2d {

namespace {

std::string fit16(std::string_view s) {
    std::string t(s.substr(0, 16));
    t.resize(16, ' ');
    return t;
}

std::string trimmed(std::string_view s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// body(i) for every area: a static parallel loop with the set's thread count when the
// set is parallel, else in area order on the calling thread. Nested parallelism is on,
// so each area's own loops form their own teams. A stop met by an area inside the
// parallel loop is raised after the loop (the lowest area's), never inside it.
template <class F>
void for_each_area(const SolverMultiple2D& m, F&& body) {
    omp_set_max_active_levels(omp_get_supported_active_levels());
    const int32_t n = m.num_regions;
    if (m.is_parallel) {
        std::exception_ptr stop;
        int32_t stop_area = 0;
#pragma omp parallel for schedule(static) num_threads(m.num_threads)
        for (int32_t i = 1; i <= n; ++i) {
            try {
                body(i);
            } catch (...) {
#pragma omp critical(q2d_area_stop)
                if (stop_area == 0 || i < stop_area) {
                    stop_area = i;
                    stop = std::current_exception();
                }
            }
        }
        if (stop) std::rethrow_exception(stop);
    } else {
        for (int32_t i = 1; i <= n; ++i) body(i);
    }
}

}  // namespace

void RegionList::allocate(long n) {
    n_ = n > 0 ? n : 0;
    p_ = n_ > 0 ? std::make_unique<SolverRegion2D[]>(static_cast<std::size_t>(n_)) : nullptr;
    allocated_ = true;
}

void RegionList::deallocate() {
    p_.reset();
    n_ = 0;
    allocated_ = false;
}

void allocatemultiplegeometries(SolverMultiple2D& m, int32_t n) {
    deallocatemultiplegeometries(m, false);
    m.num_regions = n;
    m.regions.allocate(n);
}

void deallocatemultiplegeometries(SolverMultiple2D& m, bool release) {
    if (m.regions.allocated()) {
        for_each_area(m, [&](int32_t i) { solverregion2d::deallocatesolverregion(m.regions(i), release); });
        m.regions.deallocate();
    }
    m.num_regions = 0;
}

hid_t getregidbyname(hid_t groups, std::string_view name) {
    const std::string g = trimmed(name);
    const htri_t e = g.empty() ? 0 : H5Lexists(groups, g.c_str(), H5P_DEFAULT);
    const hid_t id = e > 0 ? H5Gopen2(groups, g.c_str(), H5P_DEFAULT) : -1;
    if (id < 0) err_mod_write("GETregId");
    return id;
}

void readmultiplegeometries(SolverMultiple2D& m, hid_t groups, hid_t bcgroup, const std::vector<std::string>& names) {
    const int32_t n = static_cast<int32_t>(names.size());
    deallocatemultiplegeometries(m, false);
    m.num_regions = n;
    m.regions.allocate(n);
    for_each_area(m, [&](int32_t i) {
        const std::string& name = names[static_cast<std::size_t>(i - 1)];
        const hid_t group = getregidbyname(groups, name);
        SolverRegion2D& r = m.regions(i);
        r.name = fit16(name);
        solverregion2d::readregiongeometry(r, group, bcgroup, r.name);
        H5Gclose(group);
    });
}

void rescalemultiplegeometries(SolverMultiple2D& m, double f) {
    for_each_area(m, [&](int32_t i) { solverregion2d::rescalesolvergeometry(m.regions(i), f); });
}

void initmultiplesolvers(SolverMultiple2D& m) {
    for_each_area(m, [&](int32_t i) { solverregion2d::initregionsolver(m.regions(i)); });
}

void presolvemultiple2d(SolverMultiple2D& m) {
    for_each_area(m, [&](int32_t i) { solverregion2d::presolveregion(m.regions(i)); });
}

void getinivelmultiple2d(SolverMultiple2D& m) {
    for_each_area(m, [&](int32_t i) { solverregion2d::getinivelregion(m.regions(i)); });
}

void solvemultiple2d(SolverMultiple2D& m) {
    for_each_area(m, [&](int32_t i) { solverregion2d::solveregion(m.regions(i)); });
}

void postprocessmultiplevelocities(SolverMultiple2D& m) {
    for_each_area(m, [&](int32_t i) { solverregion2d::postprocessregionvelocities(m.regions(i)); });
}

void presolveoneregion2d(SolverMultiple2D& m, int32_t i) { solverregion2d::presolveregion(m.regions(i)); }
void getiniveloneregion2d(SolverMultiple2D& m, int32_t i) { solverregion2d::getinivelregion(m.regions(i)); }
void solveoneregion2d(SolverMultiple2D& m, int32_t i) { solverregion2d::solveregion(m.regions(i)); }
void postprocessoneregionvelocities(SolverMultiple2D& m, int32_t i) {
    solverregion2d::postprocessregionvelocities(m.regions(i));
}
void postprocessoneregionbcvol(SolverMultiple2D& m, Array1<double>& volumes, int32_t i) {
    solverregion2d::postprocessregionbcvol(m.regions(i), volumes);
}
void postprocessoneregionbcflow(SolverMultiple2D& m, Array1<double>& flows, int32_t i) {
    solverregion2d::postprocessregionbcflow(m.regions(i), flows);
}
double getoneregionvolume(SolverMultiple2D& m, int32_t i) { return solverregion2d::getregionvolume(m.regions(i)); }

void initmultiple2dnumthreads(SolverMultiple2D& m, int32_t n) {
    if (n > 0) {
        m.num_threads = n;
        return;
    }
    int32_t t = omp_get_max_threads();
    if (t % 2 == 0) t /= 2;
    m.num_threads = t;
}

SolverRegion2D* getregbyname(SolverMultiple2D& m, std::string_view name) {
    const std::string key = fit16(name);
    for (int32_t i = 1; i <= m.num_regions; ++i)
        if (fit16(m.regions(i).name) == key) return &m.regions(i);
    return nullptr;
}

}  // namespace solvermultiple2d

}  // namespace wep
